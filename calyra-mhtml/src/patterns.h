// The reader's patterns, each compiled on first use.
#pragma once

#include "pattern.h"

namespace calyra_mhtml::patterns {

const Pattern& style_block();   // (<style ...>)(sheet)(</style>)
const Pattern& style_attr();    // style="..." or style='...'
const Pattern& srcset_attr();   // srcset="..." or srcset='...'
const Pattern& url_attr();      // (src|href|poster)="..." or '...'
const Pattern& css_url();       // url("..."), url('...'), url(...)
const Pattern& css_import();    // @import "..." or '...'
const Pattern& meta_charset();  // (<meta ... charset=)(name)
const Pattern& head_tag();      // <head...>

}  // namespace calyra_mhtml::patterns
