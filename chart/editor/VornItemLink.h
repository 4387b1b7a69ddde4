// The link from a list or combo item to the series, tool or cluster it shows: the object's
// pointer kept in the item's data with its type, so that reading it as another type gives null
// instead of a wrong object. A link owns nothing and does not follow the object's life: its
// holder checks the object against the chart's lists (or the tool's result) before use.
#pragma once

#include <QMetaType>
#include <QVariant>

#include <type_traits>

namespace vorn {

template <class T> QVariant ItemLink(T* Target)
{
    return QVariant::fromValue(Target);
}

// The object an item's data links to, or null for no link or a link to another type. A const
// type also reads a link made without const.
template <class T> T* LinkedObject(const QVariant& Data)
{
    if (Data.metaType() == QMetaType::fromType<T*>())
        return Data.value<T*>();
    if constexpr (std::is_const_v<T>)
        return LinkedObject<std::remove_const_t<T>>(Data);
    return nullptr;
}

} // namespace vorn
