-- Loops with integer arithmetic (valid in plain Lua 5.1 too).
local sum = 0
for i = 1, 10000000 do
  local x = i % 1000
  sum = (sum + x * 3 - (i % 7)) % 1000003
end
local n, steps = 27, 0
for round = 1, 40000 do
  n = 27 + round % 50
  while n ~= 1 do
    if n % 2 == 0 then n = n / 2 else n = 3 * n + 1 end
    steps = steps + 1
  end
end
print(sum, steps)
