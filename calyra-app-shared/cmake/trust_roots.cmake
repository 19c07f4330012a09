# qiro_embed_trust_roots(<target> <pem bundle>)
# Writes the bundle into a generated source as one string constant and adds it
# to the target. The build is configured again when the bundle changes.
function(qiro_embed_trust_roots target bundle)
  if(NOT EXISTS ${bundle})
    message(FATAL_ERROR "trust roots bundle ${bundle} not found (package ca-certificates)")
  endif()
  file(READ ${bundle} pem)
  string(FIND "${pem}" ")pem\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "trust roots bundle ${bundle} cannot be embedded as a raw string")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/builtin_trust_roots.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT
"// Generated from ${bundle}; do not edit.
#include <string_view>

namespace calyra_app_shared::detail {
extern const std::string_view kBuiltinTrustRootsPem;
const std::string_view kBuiltinTrustRootsPem = R\"pem(@pem@)pem\";
}  // namespace calyra_app_shared::detail
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${bundle})
  target_sources(${target} PRIVATE ${out})
endfunction()
