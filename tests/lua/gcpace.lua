-- The collector's pace: how much memory is in use, and what weak tables
-- still hold, at fixed points of a run that makes objects, strings and
-- garbage at a steady rate. A change in when the collector's steps run or
-- what they free shows here.
local Point = {}
Point.__index = Point
local weakvalues = setmetatable({}, {__mode = "v"})
local kept = {}
local lines = {}
for i = 1, 60000 do
  local p = setmetatable({x = i, y = -i}, Point)
  weakvalues[i % 89] = p
  local s = "name" .. (i % 3000)
  if i % 5 == 0 then kept[#kept + 1] = s .. "!" end
  if #kept > 400 then kept = {} end
  if i % 1499 == 0 then
    local held = 0
    for _ in pairs(weakvalues) do held = held + 1 end
    lines[#lines + 1] = string.format("%d %d %d", i, collectgarbage("count") * 1024, held)
  end
end
collectgarbage()
lines[#lines + 1] = string.format("full %d", collectgarbage("count") * 1024)
print(table.concat(lines, "\n"))
