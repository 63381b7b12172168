-- Table insertion and lookup with integer and string keys.
local t = {}
for i = 1, 1000000 do t[i] = i * 2 end
local s = 0
for round = 1, 3 do
  for i = 1, #t do s = (s + t[i]) % 1000003 end
end
local names = {}
for i = 1, 2000 do names[i] = "key" .. i end
local h = {}
for round = 1, 100 do
  for i = 1, #names do
    local k = names[i]
    h[k] = (h[k] or 0) + round
  end
end
local list = {}
for i = 1, 200000 do table.insert(list, i) end
local total = 0
for _, v in ipairs(list) do total = (total + v) % 1000003 end
for k, v in pairs(h) do total = (total + v) % 1000003 end
print(s, total, #list)
