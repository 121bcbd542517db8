// The current thread's item place.
#include "item_place.hpp"

namespace vorlan::pool::detail {
namespace {

thread_local ItemPlace item_place = ItemPlace::None;

}  // namespace

ItemPlace current_item_place() noexcept { return item_place; }

ItemScope::ItemScope(ItemPlace place) noexcept : outer_(item_place) { item_place = place; }

ItemScope::~ItemScope() { item_place = outer_; }

}  // namespace vorlan::pool::detail
