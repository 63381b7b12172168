local t = {1} t[1], t[2] = $2, $1 a, b = $, $
