for i = 1, 3 do for j = 1, 3 do if j == 2 then continue end if i == 2 then break 2 end end end
local f = do return 1 << 3 ^^ ~2 >> 1 end
