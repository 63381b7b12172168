-- Building strings: concatenation (short and long results), interning of
-- equal results, plain format items and buffers that fill up many times.

-- Long and short concatenations that equal an existing string are that
-- string: equal, usable as the same table key.
local t = {}
for _, n in ipairs({3, 31, 32, 33, 40, 100, 1000}) do
  local whole = string.rep("ab", n)
  t[whole] = n
  local joined = string.rep("ab", n - 1) .. "ab"
  local split = string.rep("a", 1) .. string.rep("ba", n - 1) .. "b"
  print("intern", n, #joined, joined == whole, split == whole, t[joined], t[split])
end

-- A concatenation of many pieces mixing numbers, empty strings and zero bytes.
local z = string.rep("x", 70) .. "\0" .. 5 .. "" .. -12 .. string.rep("y", 3)
print("pieces", #z, string.byte(z, 71), string.sub(z, 72), z == string.rep("x", 70) .. "\0" .. "5-12yyy")

-- Repeated long results while the collector runs: only equal ones meet.
local seen, distinct = {}, 0
local base = string.rep("q", 90)
for i = 1, 3000 do
  local s = base .. (i % 7) .. base
  if not seen[s] then seen[s] = true distinct = distinct + 1 end
  if i % 100 == 0 then collectgarbage("step") end
end
collectgarbage()
print("repeat", distinct, seen[base .. 3 .. base], seen[base .. 7 .. base])

-- Growing one string step by step.
local s = ""
for i = 1, 2000 do s = s .. (i % 10) end
print("grow", #s, string.sub(s, 1, 12), string.sub(s, -5))

-- Plain "%d", "%i" and "%s" items.
print("format", string.format("%d|%i|%d|%d|%d", 0, -7, 2147483647, -2147483647 - 1, "12"))
print("format", string.format("[%s][%s][%s]", "", 42, "abc"), #string.format("%s", "a\0b"))
print("format", #string.format("%s|", string.rep("\0", 120)), string.format("%d%s%d", 1, "-", 2))
print("format", pcall(string.format, "%s"))
print("format", pcall(string.format, "%d", {}))

-- Buffers of the libraries across many flushes.
local r = string.rep("abc", 1000)
print("rep", #r, string.sub(r, 1022, 1027), string.rep("xy", 0) == "")
local parts = {}
for i = 1, 500 do parts[i] = string.rep(string.char(97 + i % 26), i % 37) end
local joined = table.concat(parts, "--")
local total = 0
for i = 1, 500 do total = total + i % 37 end
print("concat", #joined, total + 2 * 499, string.sub(joined, 1, 8))
local big = table.concat({string.rep("1", 1500), string.rep("2", 1500)}, string.rep("-", 1030))
print("concat", #big, string.sub(big, 1499, 1502), string.sub(big, 2530, 2533))
local g = string.gsub(string.rep("ab", 1500), "b", "xyz")
print("gsub", #g, string.sub(g, 1, 8), string.sub(g, -4))
