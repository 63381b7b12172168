local co = coroutine.wrap(function(...) local a = coroutine.yield(...) return a end) print(co(1, 2), co(3))
print(pcall(string.find, "aaa", "(a-)%1"), select("#", unpack({1, 2})), table.concat({1, 2}, ","))
