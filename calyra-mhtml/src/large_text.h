// Room for large texts.
#pragma once

#include <cstddef>
#include <string>

namespace calyra_mhtml {

// Reserves room in text for size bytes that are about to be written. Room
// of megabytes is asked of the kernel in huge pages (a hint it may ignore):
// taking fresh memory 4 KiB at a time costs more than writing into it, and a
// page inlines tens of megabytes.
void reserve_for_writing(std::string& text, std::size_t size);

}  // namespace calyra_mhtml
