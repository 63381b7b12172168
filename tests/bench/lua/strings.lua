-- String building: concatenation, table.concat, format and sub.
local parts = {}
for i = 1, 100000 do parts[#parts + 1] = "item" .. i end
local joined = table.concat(parts, ",")
local s = ""
for i = 1, 20000 do s = s .. (i % 10) end
local n = 0
for i = 1, 100000 do
  local f = string.format("%d:%s", i, "x")
  n = n + #f + #string.sub(joined, i, i + 5)
end
local count = 0
for w in string.gmatch(string.sub(joined, 1, 300000), "item(%d+)") do count = count + 1 end
print(#joined, #s, n, count)
