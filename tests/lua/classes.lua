-- Classes whose "__index" is the class itself: a lookup that misses an
-- object goes on to its class, and every way of changing the class's
-- "__index" afterwards is seen by the next lookup.
local Class = {}
Class.__index = Class
function Class:name() return "class" end
local Other = {name = function() return "other" end}
local obj = setmetatable({}, Class)
local function show(label) print(label, obj.name and obj:name(), obj.missing) end
show("first")
show("again")

-- Overwrites of the "__index" key in place, to another table, to nil and back.
Class.__index = Other
show("other")
Class.__index = nil
show("none")
Class.__index = Class
show("self")

-- Raw stores, and stores into a class that has a metatable of its own.
rawset(Class, "__index", Other)
show("rawset")
rawset(Class, "__index", Class)
show("rawself")
setmetatable(Class, {__newindex = function(t, k, v) rawset(t, k, v) end})
Class.__index = Other
show("guarded")
Class.__index = Class
show("guardedself")
setmetatable(Class, nil)

-- Growing the class (its nodes move) and number keys leave it as it is.
for i = 1, 40 do Class["k" .. i] = i end
for i = 1, 10 do Class[i] = i end
table.insert(Class, 11)
show("grown")
print("grown", obj.k1, obj.k40, obj[3], #obj)

-- An environment that is its class: a global store replaces "__index".
local Env = {print = print}
Env.__index = Env
Env.tag = "env"
local inst = setmetatable({}, Env)
local function run() __index = {tag = "replaced"} end
setfenv(run, Env)
print("env", inst.tag)
run()
print("env", inst.tag)

-- A table that is its own metatable and "__index": a missing key loops.
local loop = {}
loop.__index = loop
setmetatable(loop, loop)
loop.here = 1
print("loop", loop.here, pcall(function() return loop.absent end))

-- A chain of classes: object, class, base.
local Base = {}
Base.__index = Base
function Base:area() return self.w * self.h end
local Rect = setmetatable({}, Base)
Rect.__index = Rect
local r = setmetatable({w = 3, h = 4}, Rect)
print("chain", r:area(), r.area == Base.area)
function Rect:area() return 0 end
print("chain", r:area())
Rect.area = nil
Base.__index = {area = function() return -1 end}
print("chain", r:area())
