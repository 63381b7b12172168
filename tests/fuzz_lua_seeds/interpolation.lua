local x = 5 print("a\$x + 1\b", "\$x\")
