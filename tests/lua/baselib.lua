-- The base and coroutine libraries: what exists, and the changed
-- conversions.
print("absent", loadstring, dofile, loadfile, load, require, module)
print("absent", io, os, math, debug, package, string.dump)
print("version", _VERSION, _G._G == _G, type(newproxy), type(gcinfo()))

print("tonumber", tonumber("10"), tonumber("0x1A"), tonumber("1.5"), tonumber(" -12 "), tonumber(7), tonumber({}))
print("tonumber base", tonumber("ff", 16), tonumber("777", 8), tonumber("zz", 36), tonumber("8", 8),
  tonumber("ffffffff", 16), tonumber("100000000", 16), tonumber("-1", 16), tonumber("11 ", 2), tonumber("0x10", 16),
  tonumber("10", 10), tonumber("1.5", 10))
print("tonumber base", pcall(tonumber, "z", 37))
print("tonumber base", pcall(tonumber, "1", 1))

local kb = collectgarbage("count")
print("collectgarbage", type(kb), kb > 0, collectgarbage(), collectgarbage("collect"), type(collectgarbage("step")))
print("collectgarbage", pcall(collectgarbage, "bogus"))

print("select", select("#"), select("#", nil, nil), select(2, "a", "b", "c"), select(-1, "a", "b"))
print("select", pcall(select, 0, "a"))
local function pack(...)
  local t = {}
  for i = 1, select("#", ...) do t[i] = tostring((select(i, ...))) end
  return table.concat(t, ",")
end
print("unpack", pack(unpack({1, 2, 3})), pack(unpack({1, 2, 3}, 2)), pack(unpack({1, 2, 3}, -1, 1)), select("#", unpack({}, 1, 0)))
print("unpack", pcall(unpack, {}, 1, 1000000))
print("unpack", pcall(unpack, {}, -2147483647 - 1, 2147483647))
print("unpack top", select("#", unpack({}, 2147483647, 2147483647)), select("#", unpack({}, 2147483646, 2147483647)))

print("tostring", tostring(nil), tostring(true), tostring(12), tostring("s"),
  tostring(setmetatable({}, {__tostring = function() return "custom" end})))
print("print", pcall(print, setmetatable({}, {__tostring = function() return {} end})))

local mt = {__metatable = "locked"}
local locked = setmetatable({}, mt)
print("metatable", getmetatable(locked), getmetatable("").__index == string, pcall(setmetatable, locked, {}))
print("metatable", pcall(setmetatable, {}, 5))

print("raw", rawequal("a", "a"), rawget(setmetatable({}, {__index = function() return 1 end}), "x"))
local guarded = setmetatable({}, {__newindex = function() error("no") end})
rawset(guarded, "x", 1)
print("raw", guarded.x)

print("ipairs", (function() local s = 0 for i, v in ipairs{5, 6, nil, 8} do s = s + i * v end return s end)())
print("pairs", (function() local n = 0 for k, v in pairs{a = 1, b = 2, 3} do n = n + v end return n end)())
print("next", next({}), next({7}))

print("env", getfenv(1) == _G, getfenv(print) == _G, pcall(getfenv, -1))
local function sandboxed() return who end
setfenv(sandboxed, {who = "sandbox"})
print("env", sandboxed(), pcall(setfenv, print, {}))

print("assert", select("#", assert(1, 2, 3)), pcall(assert, false))
print("assert", pcall(assert, nil, "why"))

local co = coroutine.create(function(a, b)
  local c = coroutine.yield(a + b)
  local d, e = coroutine.yield(c * 2)
  return d + e
end)
print("coroutine", coroutine.resume(co, 1, 2))
print("coroutine", coroutine.status(co), coroutine.resume(co, 10))
print("coroutine", coroutine.resume(co, 3, 4))
print("coroutine", coroutine.status(co), coroutine.resume(co))
print("coroutine", coroutine.running())
coroutine.wrap(function()
  local self = coroutine.running()
  print("coroutine", type(self), coroutine.status(self))
end)()
print("coroutine", pcall(coroutine.wrap(function() error("oops") end)))
print("coroutine", coroutine.resume(coroutine.create(function() return pcall(coroutine.yield, 1) end)))
print("coroutine", pcall(coroutine.create, print))
local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)
print("coroutine", gen(), gen(), gen())
