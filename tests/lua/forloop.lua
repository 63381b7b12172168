-- The numeric for loop with integer limits: a loop whose index would pass
-- beyond the 32-bit range stops instead of wrapping round.
local maxint, minint = 2147483647, -2147483647 - 1

local function run(a, b, c)
  local t, n = {}, 0
  for i = a, b, c do
    n = n + 1
    if n > 5 then t[#t + 1] = "..." break end
    t[#t + 1] = i
  end
  return "[" .. table.concat(t, " ") .. "]"
end

print("up", run(1, 3, 1), run(1, 0, 1), run(1, 10, 4))
print("down", run(3, 1, -1), run(0, 1, -1), run(10, 1, -4))
print("zero step", run(1, 3, 0), run(5, 1, 0))
print("strings", run("1", "3", "1"), run("0x10", 17, "1"))
print("top", run(maxint - 1, maxint, 1), run(maxint - 4, maxint, 3), run(maxint, maxint, maxint))
print("bottom", run(minint + 1, minint, -1), run(minint + 4, minint, -3), run(minint, minint, minint))
print("from bottom", run(minint, minint + 2, 1), run(maxint, maxint - 2, -1))
print("errors", pcall(run, "a", 1, 1))
print("errors", pcall(run, 1, {}, 1))
print("errors", pcall(run, 1, 2, "x"))
