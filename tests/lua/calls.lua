-- Calls and returns: argument adjustment, results, upvalues closed on
-- return, tail calls, methods found raw or through "__index", and
-- assignments to existing keys of tables with and without metatables.

local function args(a, b, c) return a, b, c end
print("adjust", args(1), args(1, 2, 3, 4))
print("adjust", (args(1, 2)), select("#", args()), select("#", args(1, 2, 3, 4)))
local function many() return 1, 2, 3 end
local t = {many(), many()}
print("results", #t, t[4], (many()))

-- Every frame keeps its own variables: closures made at each depth see
-- their own, also after deeper frames have returned.
local makers = {}
local function deep(n)
  local mine = n * 10
  makers[n] = function(d) mine = mine + d return mine end
  if n < 5 then deep(n + 1) end
  return makers[n](1)
end
print("upvalues", deep(1), makers[1](0), makers[3](2), makers[5](0))
local outer = 0
local function bump() outer = outer + 1 return outer end
local function nested(n) if n == 0 then return bump() end return nested(n - 1) + 0 end
print("upvalues", nested(50), nested(3), outer)

-- Tail calls run in constant stack space.
local function count(n, acc) if n == 0 then return acc end return count(n - 1, acc + 1) end
print("tail", count(100000, 0))
local keep = {}
local function chain(n)
  local v = n * 2
  keep[#keep + 1] = function() return v end
  if n == 0 then return "done" end
  return chain(n - 1)
end
print("tail", chain(4), keep[1](), keep[3](), keep[5]())
local function few() return args(1) end
local function more() return args(1, 2, 3, 4) end
local function host() return select("#", 1, nil) end
print("tail", select("#", few()), select("#", more()), host(), more())

-- Recursion: results of nested calls.
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print("fib", fib(20))

-- Methods: a raw field shadows "__index"; missing ones come from it.
local Class = {}
Class.__index = Class
function Class.name(self) return "class" end
local obj = setmetatable({}, Class)
print("method", obj:name(), obj.missing)
obj.name = function(self) return "own" end
print("method", obj:name(), Class.name(obj))

-- Assigning to an existing key: plain overwrite without metatable,
-- "__usedindex" with one; existing globals likewise.
local log = {}
local watched = setmetatable({}, {__usedindex = function(t, k, v) log[#log + 1] = k .. "=" .. v end})
watched.x = 1
watched.x = 2
watched[1] = 5
watched[1] = 6
print("assign", watched.x, watched[1], table.concat(log, ","))
local plain = {x = 1, 10}
plain.x = 3
plain[1] = 11
print("assign", plain.x, plain[1])
existing_global = 1
existing_global = 2
setmetatable(_G, {__usedindex = function(t, k, v) log[#log + 1] = "g:" .. k .. "=" .. v end})
existing_global = 3
new_global = 4
print("assign", existing_global, new_global, log[#log])
setmetatable(_G, nil)
