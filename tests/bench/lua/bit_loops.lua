-- Loops with the bitwise operators (this dialect only).
local h = 0x12345678
local acc = 0
for i = 1, 3000000 do
  h = h ^^ (h << 13)
  h = h ^^ (h >> 17)
  h = h ^^ (h << 5)
  acc = (acc + (h & 0xff)) | (i & 1)
end
local pop = 0
for i = 1, 200000 do
  local v = i * 2654435761
  while v ~= 0 do
    v = v & (v - 1)
    pop = pop + 1
  end
end
print(h, acc, pop)
