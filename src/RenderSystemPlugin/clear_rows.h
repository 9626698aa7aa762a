// The screen rows of an unturned textured quad that its texture can change: the rows it covers
// less the leading and trailing ones where every texel it can sample is clear.
#pragma once

#include <cstdint>
#include <vector>

// clear: one flag a texel row, set when every texel of the row has alpha 0. The quad spans screen
// rows [quadTop, quadTop + quadHeight) and shows the whole texture (upside down when flipped),
// sampled at the nearest texel when point is set and filtered linearly otherwise; only rows in
// [shownTop, shownBottom) can change. False when that cannot be told; true with the
// rows [top, bottom) otherwise (top == bottom when none changes).
bool RowsThatChange(const std::vector<uint8_t>& clear, int64_t quadTop, int64_t quadHeight, int32_t shownTop,
                    int32_t shownBottom, bool flipped, bool point, int32_t& top, int32_t& bottom);
