-- Method calls through metatables.
local Point = {}
Point.__index = Point
function Point.new(x, y) return setmetatable({x = x, y = y}, Point) end
function Point:add(o) return Point.new(self.x + o.x, self.y + o.y) end
function Point:dot(o) return self.x * o.x + self.y * o.y end
local Base = {}
Base.__index = Base
function Base:area() return self.w * self.h end
local Rect = setmetatable({}, {__index = Base})
Rect.__index = Rect
function Rect.new(w, h) return setmetatable({w = w, h = h}, Rect) end
local p = Point.new(0, 0)
local step = Point.new(1, 2)
local d = 0
for i = 1, 1000000 do
  p = p:add(step)
  d = (d + p:dot(step)) % 1000003
end
local a = 0
local r = Rect.new(3, 4)
for i = 1, 2000000 do a = (a + r:area()) % 1000003 end
print(p.x, p.y, d, a)
