-- Statements and expressions of the dialect: continue, break N, optional
-- "then" and "do", do-expressions, pseudo-variables, != and !, C comments,
-- escapes and string interpolation.
local function collect(f)
  local t = {}
  f(function(v) t[#t + 1] = tostring(v) end)
  return table.concat(t, " ")
end

print("continue for", collect(function(add) for i = 1, 5 do if i == 3 then continue end add(i) end end))
print("continue in", collect(function(add) for k, v in ipairs{10, 20, 30} do if k == 2 then continue end add(v) end end))
print("continue while", collect(function(add)
  local i = 0
  while i < 6 do i = i + 1 if i % 2 == 0 then continue end add(i) end
end))
print("continue repeat", collect(function(add)
  local i = 0
  repeat i = i + 1 if i == 2 then continue end add(i) until i >= 4
end))

-- each iteration's closure keeps its own copy of the body's local
local fs, n = {}, 0
while n < 3 do
  n = n + 1
  local j = n * 10
  fs[n] = function() return j end
  if j > 0 then continue end
end
print("continue closes", fs[1](), fs[2](), fs[3]())

print("break 2", collect(function(add)
  for i = 1, 3 do for j = 1, 3 do if j == 2 then break 2 end add(i .. j) end end
  add("after")
end))
print("break 1", collect(function(add)
  for i = 1, 2 do for j = 1, 3 do if j == 2 then break 1 end add(i .. j) end end
end))
print("break 3", collect(function(add)
  while true do repeat for i = 1, 2 do add(i) break 3 end until false end
  add("out")
end))
local g
for i = 1, 2 do
  local x = i
  for j = 1, 2 do
    local y = j * 100
    g = function() return x + y end
    break 2
  end
end
local s1, s2, s3, s4, s5 = 7, 7, 7, 7, 7
print("break closes", g())

local count = 0
while count < 3 count = count + 1 end
if count == 3 print("no then", count) end
for i = 1, 2 print("no do", i) end
for _, v in ipairs{"a"} print("no do in", v) end

local f = do return 42 end
local h = do local p, q = 1, 2 return p + q end
print("do expression", type(f), f(), h(), (do return "now" end)())

local t = {5}
t[1] = $ + 1
local a, b = 1, 2
a, b = $2, $1
gx = 10
gx = $ * 2
local nest = {n = {m = 3}}
nest.n.m = $ .. "!"
local p, q = "p", "q"
p, q = $, $
local arr, k = {}, 2
k, arr[$] = 5, "v"
local proxy = setmetatable({}, {__index = function(_, key) return key .. "?" end})
proxy.z = $ .. "!"
local u = 1
local function bump() u = $ + 1 end
bump() bump()
print("pseudo", t[1], a, b, gx, nest.n.m, p, q, k, arr[2], proxy.z, u)

local function va(...) return arg, select('#', ...) end
print("no arg table", va(1, 2))

print("ne", 1 != 2, 1 != 1, "a" != "a", 1 ~= 2)
print("bang", !0, ~5, !-1, not nil)

local c = 1 // a line comment
  + 1 /* a block */ + /* spanning
  two lines */ 1
print("comments", c, pcall(function() local z return z.field end))

print("escapes", '\x41\x4243', '\65\066\067', '\1234', 'a\$b', "tab\tend")
print("utf8", string.byte('\u00e9', 1, -1))
print("utf8", string.byte('\u20AC', 1, -1))
print("utf8", string.byte('\u01F600', 1, -1))
print("utf8", string.byte('\u000041', 1, -1))
print("line break", "a\
b")

local name, x = "World", 5
local function id(s) return "[" .. s .. "]" end
print("Hello \$name\!")
print("a\$1 + 2\b", "\$x\", "\$x\ and \$x + 1\")
print("nested \$"<\$x\>"\ end")
print(id"a\$x\b", id("a\$x\b"), ({ id "a\$x\b" })[1])
