-- Integer arithmetic: wrap-around, truncating division, zero divisors,
-- power, shifts, bitwise operators and string coercion, both at run time
-- and folded by the compiler.
local big, one, zero, m1, two, ten = 2147483647, 1, 0, -1, 2, 10
local minint = -2147483647 - 1

print("wrap", big + one, -2147483647 - 2, 65536 * 65536, big * 2, -minint)
print("wrap rt", big + one, minint - one, big * two, -(minint))
print("div", -7 / 2, 7 / 2, -7 % 2, 7 % -2, 7 / -2, -7 % -2)
local a, b = -7, 2
print("div rt", a / b, a % b, -a % -b, -a / -b)
print("minint/-1", (-2147483647 - 1) / -1, (-2147483647 - 1) % -1, minint / m1, minint % m1)

local zeros = {
  function() return 5 / 0 end,
  function() return 5 % 0 end,
  function() return one / zero end,
  function() return one % zero end,
  function() return '5' / '0' end,
  function() return '5' % zero end,
}
for i, f in ipairs(zeros) do print("zero", i, pcall(f)) end

print("pow", 2 ^ 10, 2 ^ 30, 2 ^ 31, 3 ^ 19, 7 ^ 9, 10 ^ -1, 2 ^ -1, 1 ^ -5, (-1) ^ -1, 0 ^ -1, (-2) ^ 3, -2 ^ 2, 2 ^ 3 ^ 2)
print("pow rt", two ^ ten, two ^ (ten * 3 + 1), 3 ^ (ten + 9), ten ^ m1, zero ^ m1)

print("shift", 1 << 4, -1 >> 28, -1 >> 1, -1 << 31, 1 << 33, 1 << 32, 1 << -1, 256 >> 4)
print("shift rt", one << (ten * 3 + 3), m1 >> (ten * 2 + 8), one << m1)
print("bits", 12 & 10, 12 | 10, 12 ^^ 10, ~0, !5, ~minint, ~-1)
print("prec", 1 << 2 + 1, 2 + 3 & 6, 5 & 3 == 1, 1 | 2 ^^ 3, -1 >> 1 == big)

print("coerce", '10' + 5, '0x10' + 0, ' 8 ' * 2, '-7' / 2, '0XfF' | 0, '3' << '2')
print("clamp", '2147483648' + 0, '-2147483649' + 0, '99999999999999' * 1)
print("hex", '0x100000000' + 0, '0xFFFFFFFF' + 0, '0x80000000' + 0, 0x7fffffff, 0xFFFFFFFF, 0x80000000)
for _, s in ipairs{'1.5', '1e3', '.5', '12abc', '', '0x', '- 5'} do
  print("not a number", "[" .. s .. "]", tonumber(s), pcall(function() return s + 1 end))
end

print("text", tostring(-2147483647 - 1), 2147483648, -2147483648, 7 .. "", -0)
local t = {}
t[0x80000000] = "same key"
print("key", t[-2147483647 - 1], t[minint])

print("compare", -1 < 1, minint < big, big > minint, 1 == "1", "10" < "9", pcall(function() return 1 < "2" end))

local mt = {
  __and = function(x, y) return "and" end, __or = function(x, y) return "or" end,
  __xor = function(x, y) return "xor" end, __shl = function(x, y) return "shl" end,
  __shr = function(x, y) return "shr" end,
  __not = function(x, y) return rawequal(x, y) and "not(a,a)" or "not?" end,
}
local o = setmetatable({}, mt)
print("events", o & 1, 1 | o, o ^^ o, o << 2, 2 >> o, ~o, !o)
print("no event", pcall(function() return {} & 1 end))
