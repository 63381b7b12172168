local s = "\x41\u00e9\u01F600\065" /* c */ // d
print(("x"):rep(3):gsub("(x)", "%1-"), string.format("%5.2f %q %x", 3, s, -1))
