-- A script call leaves the registers of its new frame above the arguments
-- as the last deeper call left them. Here a deep frame fills many registers
-- with tables that a full collection then frees; a later frame as large
-- makes tables (the collector steps, marking the whole frame) before it
-- writes its upper registers, which must hold nothing freed by then. The
-- main chunk stays small, so that those registers lie above every frame's
-- top during the collection.
local function fill()
  local a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12,a13,a14,a15,a16,a17,a18,a19,a20,a21,a22,a23,a24,a25,a26,a27,a28,a29,a30,a31,a32,a33,a34,a35,a36,a37,a38,a39,a40 = {},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}
  return a1 ~= a40
end
local function later()
  local made = 0
  for i = 1, 5000 do
    local t = {i}
    made = made + t[1] - i + 1
  end
  local a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12,a13,a14,a15,a16,a17,a18,a19,a20,a21,a22,a23,a24,a25,a26,a27,a28,a29,a30,a31,a32,a33,a34,a35,a36,a37,a38,a39,a40
  return made, a1 == nil and a40 == nil
end
print(fill())
collectgarbage()
print(later())
print(fill(), later())
