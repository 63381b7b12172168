-- The table library.
local t = {3, 1, 2}
table.sort(t)
print("sort", table.concat(t, ","))
table.sort(t, function(a, b) return a > b end)
print("sort", table.concat(t, ","))
local words = {"pear", "apple", "fig", "banana"}
table.sort(words)
print("sort", table.concat(words, ","))
print("sort", pcall(table.sort, {3, 2, 1, 4, 5}, function(a, b) return true end))
print("sort", pcall(table.sort, {1, "x", 2}))

-- a larger deterministic shuffle sorts into order
local seed, values = 12345, {}
for i = 1, 500 do
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  values[i] = seed % 1000
end
table.sort(values)
local sorted = true
for i = 2, #values do if values[i - 1] > values[i] then sorted = false end end
print("sort 500", sorted, #values)

print("concat", table.concat({1, 2, "x"}, "-"), table.concat({}, ","), table.concat({1, 2, 3}, ",", 2, 3), table.concat({1, 2}, ",", 3))
print("concat", pcall(table.concat, {1, {}, 3}))
print("concat", pcall(table.concat, {1, 2}, ",", 1, 3))

local list = {1, 2, 3}
table.insert(list, 4)
table.insert(list, 1, 0)
table.insert(list, 10, "far")
print("insert", table.concat(list, ",", 1, 5), list[10], pcall(table.insert, list, 1, 2, 3))
list[10] = nil
print("remove", table.remove(list), table.remove(list, 1), table.concat(list, ","), table.remove(list, 7))
print("remove", table.remove({}), select("#", table.remove({}, 5)), table.remove({1, 2, 3}, 2))

print("maxn", table.maxn({[1] = 1, [10] = 2, [-5] = 3, x = 4}), table.maxn({}))
print("getn", table.getn({1, 2, 3}), pcall(table.setn, {}, 1))
print("foreachi", table.foreachi({"a", "b"}, function(i, v) if v == "b" then return i end end))
print("foreach", table.foreach({x = 1}, function(k, v) return k .. v end))

local arr = {}
for i = 1, 100 do arr[i] = i end
print("length", #arr, table.getn(arr))
