// calyra::expected: the result type of the components the browser engine
// shares with the desktop program.
//
// Natively it is std::expected. The browser build's standard library has no
// <expected>, so there it is tl::expected, which offers the same members
// (has_value, value, error, operator*, operator->, value_or, and_then,
// transform, or_else) and the same unexpected/unexpect spelling. Code that
// uses calyra::expected keeps to what both offer.
#pragma once

#if defined(CALYRA_TL_EXPECTED)
#include <tl/expected.hpp>
namespace calyra {
using tl::bad_expected_access;
using tl::expected;
using tl::unexpect;
using tl::unexpect_t;
using tl::unexpected;
}  // namespace calyra
#else
#include <expected>
namespace calyra {
using std::bad_expected_access;
using std::expected;
using std::unexpect;
using std::unexpect_t;
using std::unexpected;
}  // namespace calyra
#endif
