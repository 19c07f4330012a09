// Tags shared by every module: the tag menu and editor, the view filter with
// its button, and the filter's tests for each kind of item.
export { EntityTagMenu, type EntityTagMenuProps } from "./EntityTagMenu";
export { FilterButton } from "./FilterButton";
export { FilterChips } from "./FilterChips";
export { TagDot } from "./TagDot";
export { TagEditor } from "./TagEditor";
export { TagMenu, type MenuTag, type TagMenuAnchor, type TagMenuProps } from "./TagMenu";
export { ViewFilterProvider, useViewFilter, type ViewFilterContextValue } from "./ViewFilterContext";
export * from "./predicates";
export { NO_TAG_COLOR, TAG_PALETTE, newTagColor, tagColor } from "./tagColor";
export { useEntityTags, useNoteTags } from "./useTags";
export { EMPTY_FILTER, filtersEqual, isEmptyFilter, type ViewFilter } from "./viewFilter";
