-- Closure creation and calls through upvalues.
local function counter()
  local c = 0
  return function(d) c = c + d return c end
end
local total = 0
for i = 1, 600000 do
  local f = counter()
  f(i)
  total = (total + f(1)) % 1000003
end
local adders = {}
for i = 1, 100 do adders[i] = function(x) return x + i end end
local v = 0
for round = 1, 60000 do
  for i = 1, #adders do v = adders[i](v) % 1000003 end
end
print(total, v)
