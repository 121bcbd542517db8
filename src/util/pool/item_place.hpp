// Where the current thread is running a parallel step's item, so that a
// step nested in it stays where it is instead of waiting for the dispatcher
// (or the fork gate).
#pragma once

namespace vorlan::pool::detail {

enum class ItemPlace { None, Serial, Arena };

ItemPlace current_item_place() noexcept;

// Sets the current thread's place until it goes.
class ItemScope {
public:
    explicit ItemScope(ItemPlace place) noexcept;
    ItemScope(const ItemScope&) = delete;
    ItemScope& operator=(const ItemScope&) = delete;
    ~ItemScope();

private:
    ItemPlace outer_;
};

}  // namespace vorlan::pool::detail
