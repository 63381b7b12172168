-- Run-time error messages name the variable involved; errors unwind to
-- the innermost protected call and leave the state usable.
local function try(f, ...) print(select(2, pcall(f, ...))) end

try(function() return undefinedglobal.x end)
try(function() local t = {} return t.a.b end)
try(function() local l return l + 1 end)
try(function() local t = {} t:nomethod() end)
local up
try(function() return up .. "x" end)
try(function() return #nil end)
try(function() return {} < {} end)
try(function() return {} <= 1 end)
try(function() return {} & 1 end)
try(function() local s = "1.5" return s & 1 end)
try(function() local s = "1.5" return 1 + s end)
try(function() undefinedfn() end)
try(function() local t = setmetatable({}, {__index = function(t, k) return t[k] end}) return t.x end)
try(function() error("msg") end)
try(function() error("msg", 0) end)
try(function() error("msg", 2) end)
try(function() error(42) end)
try(function() error() end)
try(function() for i = "a", 2 do end end)
try(function() for i = 1, {} do end end)
try(function() for i = 1, 2, nil do end end)

local function rec(n) return 1 + rec(n + 1) end
print("recursion", pcall(rec, 1))
print("still usable", pcall(function() return "yes" end))
local function deep(n) if n == 0 then return 0 end return 1 + deep(n - 1) end
print("deep but fine", deep(5000))

local function nest() return coroutine.wrap(nest)() end
local ok, msg = pcall(nest)
print("nested resumes", ok, (string.match(msg, "C stack overflow$")))

print("handler fails", xpcall(function() error("first") end, function(m) error("second") end))
print("handler", xpcall(function() error("first") end, function(m) return "handled: " .. m end))

local subject = string.rep("a", 400)
print("pattern ok", string.find(string.rep("a", 150), "^" .. string.rep("a?", 150) .. "$"))
print("pattern", pcall(string.find, subject, string.rep("a?", 400) .. string.rep("a", 400)))
print("pattern", pcall(string.match, subject, string.rep("a-", 20000) .. "b"))
print("pattern", pcall(string.gsub, subject, string.rep("(", 33), ""))
