// The component model: persistent objects with declared published properties and a text
// stream of the values that differ from their defaults; components with owner, name, tag and
// free notification; the class registry by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/SysUtils.h"

namespace vorn {

// Bad text given to ReadProperties; the message names the line and the property.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// FindClass of a name nobody registered.
class EClassNotFound : public Exception {
public:
    using Exception::Exception;
};

class TPersistent;
class TComponent;

// The kinds of published property the stream knows.
enum class TPropKind { Boolean, Integer, Single, Double, Enumeration, Color, String, Object };

// Names of an enumeration's members by ordinal ("dmEuclidean", "dmSquaredEuclidean", …).
struct TEnumInfo {
    std::string TypeName;
    std::vector<std::string> Names;
    // Ordinal of a name, or −1.
    int OrdinalOf(std::string_view Name) const;
};

// One property value. Boolean → bool; Integer, Enumeration (ordinal) and Color → int64_t;
// Single → float; Double → double; String → std::string. Object properties carry no value.
using TPropValue = std::variant<bool, std::int64_t, float, double, std::string>;

struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Integer;
    const TEnumInfo* Enum = nullptr;   // Enumeration only
    std::optional<TPropValue> Default; // none: always stored
    std::function<TPropValue(const TPersistent&)> Get;
    std::function<void(TPersistent&, const TPropValue&)> Set;
    // Object only: the nested object or null, to read into and to write from.
    std::function<TPersistent*(TPersistent&)> Object;
    std::function<const TPersistent*(const TPersistent&)> ConstObject;
};

// The published properties one class declares, with a link to its parent class's list.
class TClassInfo {
public:
    TClassInfo(std::string ClassName, const TClassInfo* Parent, std::vector<TPropInfo> Props);
    const std::string& ClassName() const { return FClassName; }
    const TClassInfo* Parent() const { return FParent; }
    const std::vector<TPropInfo>& OwnProperties() const { return FProps; }
    // Every published property, the parent's first, in declaration order.
    std::vector<const TPropInfo*> AllProperties() const;
    const TPropInfo* FindProperty(std::string_view Name) const;

private:
    std::string FClassName;
    const TClassInfo* FParent;
    std::vector<TPropInfo> FProps;
};

// Builds a class's property declarations from its getters and setters. A property's default is
// a constant of the class beside its accessors; the field starts from the same constant, so the
// stream's notion of "unchanged" and the constructed object cannot drift apart:
//   static constexpr int DefaultNumClusters = 5;      // in the class
//   int FNumClusters = DefaultNumClusters;
//   static const TClassInfo info("TKMeansClustering", &TBaseClustering::StaticClassInfo(),
//       TPropertyList<TKMeansClustering>()
//           .Integer("NumClusters", &TKMeansClustering::NumClusters,
//                    &TKMeansClustering::SetNumClusters, DefaultNumClusters));
// A std::nullopt default means "no default: always stored".
template <class T> class TPropertyList {
public:
    TPropertyList& Boolean(std::string Name, bool (T::*Get)() const, void (T::*Set)(bool),
                           std::optional<bool> Default)
    {
        return Add(std::move(Name), TPropKind::Boolean, nullptr, Default, Get, Set);
    }
    TPropertyList& Integer(std::string Name, int (T::*Get)() const, void (T::*Set)(int),
                           std::optional<int> Default)
    {
        std::optional<std::int64_t> d;
        if (Default)
            d = *Default;
        return AddConv<int, std::int64_t>(std::move(Name), TPropKind::Integer, nullptr, d, Get,
                                          Set);
    }
    TPropertyList& Single(std::string Name, float (T::*Get)() const, void (T::*Set)(float),
                          std::optional<float> Default)
    {
        return Add(std::move(Name), TPropKind::Single, nullptr, Default, Get, Set);
    }
    TPropertyList& Double(std::string Name, double (T::*Get)() const, void (T::*Set)(double),
                          std::optional<double> Default)
    {
        return Add(std::move(Name), TPropKind::Double, nullptr, Default, Get, Set);
    }
    TPropertyList& Color(std::string Name, std::uint32_t (T::*Get)() const,
                         void (T::*Set)(std::uint32_t), std::optional<std::uint32_t> Default)
    {
        std::optional<std::int64_t> d;
        if (Default)
            d = *Default;
        return AddConv<std::uint32_t, std::int64_t>(std::move(Name), TPropKind::Color, nullptr, d,
                                                    Get, Set);
    }
    TPropertyList& String(std::string Name, std::string (T::*Get)() const,
                          void (T::*Set)(const std::string&), std::optional<std::string> Default)
    {
        TPropInfo p;
        p.Name = std::move(Name);
        p.Kind = TPropKind::String;
        if (Default)
            p.Default = TPropValue(*Default);
        p.Get = [Get](const TPersistent& o) {
            return TPropValue((static_cast<const T&>(o).*Get)());
        };
        p.Set = [Set](TPersistent& o, const TPropValue& v) {
            (static_cast<T&>(o).*Set)(std::get<std::string>(v));
        };
        FProps.push_back(std::move(p));
        return *this;
    }
    template <class E>
    TPropertyList& Enumeration(std::string Name, const TEnumInfo& Info, E (T::*Get)() const,
                               void (T::*Set)(E), std::optional<E> Default)
    {
        TPropInfo p;
        p.Name = std::move(Name);
        p.Kind = TPropKind::Enumeration;
        p.Enum = &Info;
        if (Default)
            p.Default = TPropValue(static_cast<std::int64_t>(*Default));
        p.Get = [Get](const TPersistent& o) {
            return TPropValue(static_cast<std::int64_t>((static_cast<const T&>(o).*Get)()));
        };
        p.Set = [Set](TPersistent& o, const TPropValue& v) {
            (static_cast<T&>(o).*Set)(static_cast<E>(std::get<std::int64_t>(v)));
        };
        FProps.push_back(std::move(p));
        return *this;
    }
    // A nested persistent object owned by T (KMeans, Centers, Brush …); its own properties
    // are streamed inside it. The const getter serves writing, the other one reading:
    //   .Object("KMeans", &T::KMeans, &T::KMeans)   // both overloads of KMeans()
    template <class O>
    TPropertyList& Object(std::string Name, const O* (T::*Get)() const, O* (T::*GetMutable)())
    {
        TPropInfo p;
        p.Name = std::move(Name);
        p.Kind = TPropKind::Object;
        p.ConstObject = [Get](const TPersistent& o) -> const TPersistent* {
            return (static_cast<const T&>(o).*Get)();
        };
        p.Object = [GetMutable](TPersistent& o) -> TPersistent* {
            return (static_cast<T&>(o).*GetMutable)();
        };
        FProps.push_back(std::move(p));
        return *this;
    }

    operator std::vector<TPropInfo>() && { return std::move(FProps); }
    // The chained calls yield an lvalue, so a built list converts without std::move too.
    operator std::vector<TPropInfo>() & { return FProps; }

private:
    template <class V>
    TPropertyList& Add(std::string Name, TPropKind Kind, const TEnumInfo* Info,
                       std::optional<V> Default, V (T::*Get)() const, void (T::*Set)(V))
    {
        return AddConv<V, V>(std::move(Name), Kind, Info,
                             Default ? std::optional<V>(*Default) : std::nullopt, Get, Set);
    }
    template <class V, class S>
    TPropertyList& AddConv(std::string Name, TPropKind Kind, const TEnumInfo* Info,
                           std::optional<S> Default, V (T::*Get)() const, void (T::*Set)(V))
    {
        TPropInfo p;
        p.Name = std::move(Name);
        p.Kind = Kind;
        p.Enum = Info;
        if (Default)
            p.Default = TPropValue(*Default);
        p.Get = [Get](const TPersistent& o) {
            return TPropValue(static_cast<S>((static_cast<const T&>(o).*Get)()));
        };
        p.Set = [Set](TPersistent& o, const TPropValue& v) {
            (static_cast<T&>(o).*Set)(static_cast<V>(std::get<S>(v)));
        };
        FProps.push_back(std::move(p));
        return *this;
    }

    std::vector<TPropInfo> FProps;
};

// Base of every object with published properties.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    // The class's declarations; a class with published properties overrides this and
    // returns its own static TClassInfo, whose parent is its base class's.
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();
    const std::string& ClassName() const { return ClassInfo().ClassName(); }
    // Copies the settings of another object; the base raises
    // "Cannot assign a <source class> to a <this class>".
    virtual void Assign(const TPersistent& Source);

    // Takes the present values of the published properties as this object's own defaults
    // where they differ from the class's. A holder that starts a part unlike the part's class
    // (a white wall brush, a title font of 10 points) calls it once the part is set up, so the
    // stream writes what changed since and reads it back into a fresh holder faithfully.
    void MarkStartValues();
    // What the stream compares a property with: its start value here, else its declared
    // default; none for a property always stored.
    std::optional<TPropValue> DefaultOf(const TPropInfo& Prop) const;

private:
    std::vector<std::pair<const TPropInfo*, TPropValue>> FStartValues;
};

// The text stream of published properties (format at the top of Classes.cpp). Writes only the
// values that differ from their defaults (DefaultOf; every property without one); nested
// objects are written as blocks, and an empty block is left out.
std::string WriteProperties(const TPersistent& Object);
// Reads a text written by WriteProperties back through the setters. Bad text (unknown
// property, wrong type, unknown enumeration name, broken nesting, a setter that raises) raises
// EReadError naming the line and the property; values read before the error stay set.
void ReadProperties(TPersistent& Object, std::string_view Text);

// The store half of a setter: assigns Value and tells whether the field changed, so that the
// setter repaints or signals only on a real change:
//   if (StoreChanged(FVisible, Value)) Changed();
template <class V, class U> bool StoreChanged(V& Field, const U& Value)
{
    if (Field == Value)
        return false;
    Field = Value;
    return true;
}

enum TOperation { opInsert, opRemove };

// A component: owned by another (freed with it), with a name, a tag and free notification.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    // Sends opRemove to everyone that asked for free notification and to the owner's
    // components, frees the owned components (the last first) and leaves the owner.
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    virtual void SetName(const std::string& Value) { FName = Value; }
    std::intptr_t Tag() const { return FTag; }
    void SetTag(std::intptr_t Value) { FTag = Value; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents[static_cast<std::size_t>(Index)]; }
    // True from the start of destruction on.
    bool Destroying() const { return FDestroying; }

    // Both ways: AComponent's Notification gets opRemove before this component is gone, and
    // this one's before AComponent is. Components of one owner are not listed: they hear of
    // each other through the owner. Ignored while either of the two is being destroyed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);
    // Told that AComponent is inserted or is about to go (free notification, owner broadcast).
    // The base drops AComponent from the free-notification lists on opRemove and passes the
    // news on to the owned components; an override calls it.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

protected:
    // Marks the component as being destroyed and tells the others; a derived destructor that
    // must notify while its own parts still live calls it first (calling it twice is harmless).
    void BeginDestroy();
    // Frees the owned components, the last first; a derived destructor calls it when its own
    // Notification must still see them go (the base destructor calls it anyway).
    void DestroyComponents();

private:
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void Broadcast(TComponent* AComponent, TOperation Operation);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::intptr_t FTag = 0;
    bool FDestroying = false;
    bool FRemoveSent = false;               // the others have been told this one goes
    std::vector<TComponent*> FComponents;   // owned
    std::vector<TComponent*> FFreeNotifies; // not owned
};

// The run-time class registry: classes created from their name (tool classes for streaming,
// the tools' option dialogs). A factory called without an owner hands the new object to the
// caller; called with an owner it makes a component that the owner alone holds and frees.
class TClassFactory {
public:
    // Makes the object: new T(Owner) for a component class.
    using TMake = std::function<std::unique_ptr<TPersistent>(TComponent* Owner)>;

    TClassFactory() = default;
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TClassFactory> &&
             std::is_invocable_r_v<std::unique_ptr<TPersistent>, F, TComponent*>)
        TClassFactory(F Make)
        : FMake(std::move(Make))
    {
    }

    explicit operator bool() const { return static_cast<bool>(FMake); }
    // An object nobody owns but the caller.
    std::unique_ptr<TPersistent> operator()(std::nullptr_t) const { return FMake(nullptr); }
    // A component owned by Owner. Raises when the class makes no component of that owner.
    TComponent& operator()(TComponent& Owner) const;

private:
    TMake FMake;
};
// Registers a factory under a class name; a second registration of the name is ignored.
void RegisterClass(const std::string& ClassName, TClassFactory Factory);
// The factory of a registered name, or null.
const TClassFactory* GetClass(const std::string& ClassName);
// The factory of a registered name; raises "Class <name> not found" otherwise.
const TClassFactory& FindClass(const std::string& ClassName);
// Every registered name, sorted.
std::vector<std::string> RegisteredClassNames();

} // namespace vorn
