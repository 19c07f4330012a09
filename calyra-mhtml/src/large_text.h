// Room for large texts.
#pragma once

#include <cstddef>
#include <string>

namespace calyra_mhtml {

// Reserves room in text for size bytes in all, the text already in it
// included. Room of megabytes is asked of the kernel in huge pages (a hint
// it may ignore), before any byte is written into it: taking fresh memory
// 4 KiB at a time costs several times more than writing into it, and a page
// inlines tens of megabytes. Every large text the reader builds (bodies,
// base64, each pass's output) is given its room here.
void reserve_for_writing(std::string& text, std::size_t size);

}  // namespace calyra_mhtml
