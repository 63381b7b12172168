-- Small tables as objects are made: constructors with a few fields, keys
-- added and removed later, traversal order, and the short paths of
-- setmetatable, next, ipairs, table.insert and concatenation with their
-- edge cases.

local function keys(t)
  local out = {}
  for k, v in pairs(t) do out[#out + 1] = tostring(k) .. "=" .. tostring(v) end
  return table.concat(out, " ")
end

-- Constructors of one to six fields, then grown past their first size and
-- emptied again: the same keys in the same order every time.
local shapes = {
  {a = 1},
  {a = 1, b = 2},
  {a = 1, b = 2, c = 3},
  {a = 1, b = 2, c = 3, d = 4},
  {a = 1, b = 2, c = 3, d = 4, e = 5},
  {a = 1, b = 2, c = 3, d = 4, e = 5, f = 6},
  {10, 20, x = 1, y = 2},
}
for i, t in ipairs(shapes) do
  print("made", i, keys(t))
  for j = 1, 9 do t["k" .. j] = j * i end
  t[1] = "one"
  print("grown", i, keys(t))
  for k in pairs(t) do t[k] = nil end
  print("empty", i, next(t), #t)
  t.z = i
  print("again", i, keys(t))
end

-- Many objects made and dropped while the collector runs; some grow.
local kept = {}
for i = 1, 3000 do
  local o = {x = i, y = -i}
  if i % 3 == 0 then o.z = i o.w = i o.v = i end
  if i % 100 == 0 then kept[#kept + 1] = o end
  if i % 500 == 0 then collectgarbage() end
end
collectgarbage()
local sum = 0
for _, o in ipairs(kept) do sum = sum + o.x + o.y + (o.z or 0) + (o.v or 0) end
print("kept", #kept, sum, keys(kept[3]))

-- setmetatable: the usual call, extra arguments, nil, and its errors.
local mt = {__index = function(_, k) return "missing " .. k end}
local o = {}
print("setmt", setmetatable(o, mt) == o, o.foo, getmetatable(o) == mt)
print("setmt", setmetatable({}, nil, "extra") ~= nil, getmetatable(setmetatable({}, mt, 1, 2)) == mt)
print("setmt", setmetatable(o, nil) == o, getmetatable(o), o.foo)
print("setmt", pcall(setmetatable, o, 5))
print("setmt", pcall(setmetatable, 5, mt))
print("setmt", pcall(setmetatable, o))
local guarded = setmetatable({}, {__metatable = "locked"})
print("setmt", pcall(setmetatable, guarded, mt))
print("setmt", pcall(setmetatable, guarded, nil))

-- next: no key, a nil key, extra arguments, the end, and bad keys.
local n = {10, 20, k = "v"}
print("next", next(n))
print("next", next(n, nil))
print("next", next(n, 1, "extra"))
print("next", next(n, "k"))
print("next", next({}))
print("next", pcall(next, n, "absent"))
print("next", pcall(next, "text"))
print("next", pcall(next))

-- ipairs: stops at the first hole; its step called by hand.
local holes = {1, 2, nil, 4}
local count = 0
for i, v in ipairs(holes) do count = count + i * v end
print("ipairs", count)
local step = ipairs({})
print("ipairs", step({"a", "b"}, 0))
print("ipairs", step({"a", "b"}, "1"))
print("ipairs", step({"a", "b"}, 2))
print("ipairs", step({"a", "b"}, -1))
print("ipairs", pcall(step, {"a"}, {}))
print("ipairs", pcall(step, "text", 0))

-- table.insert at the end, in the middle, and its errors.
local list = {}
for i = 1, 5 do table.insert(list, i * i) end
table.insert(list, 1, 0)
table.insert(list, #list + 2, "far")
print("insert", #list, table.concat(list, ",", 1, 6), list[8])
local gap = {1, 2, nil, nil, 5}
table.insert(gap, "x")
print("insert", gap[6], gap[3])
print("insert", pcall(table.insert, "text", 1))
print("insert", pcall(table.insert, {}, 1, 2, 3))
print("insert", pcall(table.insert, {}))

-- Concatenation of numbers: the text is the number's, everywhere in a run.
print("concat", 1 .. 2, -2147483647 - 1 .. "", "a" .. 0 .. -0 .. "b", 5 .. "", "" .. 7)
print("concat", 2147483647 .. -1 .. 10, #(string.rep("n", 70) .. 123456))
local cm = setmetatable({}, {__concat = function(a, b) return type(a) .. "+" .. type(b) end})
print("concat", 1 .. cm, cm .. 1, 1 .. 2 .. cm, cm .. 1 .. 2, "s" .. 3 .. cm)
print("concat", pcall(function() return 1 .. {} end))
print("concat", pcall(function() return {} .. 1 .. 2 end))
