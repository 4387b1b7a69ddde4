// The property text stream
// ------------------------
// One property per line, "Name = Value"; a nested object is a block "Name {" … "}" whose lines
// are the nested object's properties. Only values that differ from their declared defaults are
// written (a property without a default always is); an empty block is left out. Written with
// two blanks of indent per level:
//
//     ShowBounds = False
//     Distance = dmSorensen
//     Transparency = 40
//     Lambda = 2.5
//     Centers {
//       Color = $000000FF
//       Caption = "Centre \"A\""
//     }
//
// Values by kind:
//   Boolean      True | False
//   Integer      decimal, optional sign ("$" or "0x" hexadecimal also read); 32-bit
//   Single       shortest text that reads back to the same float, always with "."
//   Double       shortest text that reads back to the same double, always with "."
//                (both also INF, -INF, NAN); never the process decimal separator
//   Enumeration  the member's name (dmSorensen)
//   Color        "$" and eight hexadecimal digits, $00BBGGRR (decimal and 0x also read)
//   String       in double quotes; \" \\ \n \r \t and \xHH escapes, other bytes as they are
//
// Reading: blanks around names, "=", values and braces are ignored, as are empty lines and
// lines whose first non-blank character is '#'. Property and enumeration names are matched
// without regard to case. Each value goes through the property's setter as soon as its line is
// read, so on an error the values of the lines before stay set. Errors raise EReadError with
// "Line N: " and a text naming the property.

#include "platform/core/Classes.h"

#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>

namespace vorn {

namespace {

char Lower(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

bool SameText(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

} // namespace

// ---- class information ---------------------------------------------------------------------

int TEnumInfo::OrdinalOf(std::string_view Name) const
{
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (SameText(Names[i], Name))
            return static_cast<int>(i);
    return -1;
}

TClassInfo::TClassInfo(std::string ClassName, const TClassInfo* Parent,
                       std::vector<TPropInfo> Props)
    : FClassName(std::move(ClassName)), FParent(Parent), FProps(std::move(Props))
{
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const
{
    std::vector<const TPropInfo*> all;
    if (FParent)
        all = FParent->AllProperties();
    for (const TPropInfo& p : FProps) {
        // A class that declares an inherited property again (a new default) replaces it in place.
        auto same = std::find_if(all.begin(), all.end(),
                                 [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
        if (same != all.end())
            *same = &p;
        else
            all.push_back(&p);
    }
    return all;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view Name) const
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        for (const TPropInfo& p : c->FProps)
            if (SameText(p.Name, Name))
                return &p;
    return nullptr;
}

// ---- persistent objects --------------------------------------------------------------------

const TClassInfo& TPersistent::StaticClassInfo()
{
    static const TClassInfo info("TPersistent", nullptr, {});
    return info;
}

void TPersistent::Assign(const TPersistent& Source)
{
    throw Exception("Cannot assign a " + Source.ClassName() + " to a " + ClassName());
}

void TPersistent::MarkStartValues()
{
    FStartValues.clear();
    for (const TPropInfo* p : ClassInfo().AllProperties()) {
        if (!p->Default || !p->Get)
            continue;
        TPropValue value = p->Get(*this);
        if (value != *p->Default)
            FStartValues.emplace_back(p, std::move(value));
    }
}

std::optional<TPropValue> TPersistent::DefaultOf(const TPropInfo& Prop) const
{
    for (const auto& [prop, value] : FStartValues)
        if (prop == &Prop)
            return value;
    return Prop.Default;
}

// ---- writing -------------------------------------------------------------------------------

namespace {

// Nesting deeper than this can only be an object that contains itself.
constexpr int MaxDepth = 64;

std::string HexColor(std::int64_t Value)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto v = static_cast<std::uint32_t>(Value);
    std::string out = "$";
    for (int shift = 28; shift >= 0; shift -= 4)
        out.push_back(digits[(v >> shift) & 0xF]);
    return out;
}

std::string QuotedString(const std::string& S)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : S) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                out += "\\x";
                out.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 0xF]);
                out.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

template <class F> std::string FloatText(F Value)
{
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    return ShortestText(Value);
}

std::string ValueText(const TPropInfo& Prop, const TPropValue& Value)
{
    switch (Prop.Kind) {
    case TPropKind::Boolean:
        return std::get<bool>(Value) ? "True" : "False";
    case TPropKind::Integer:
        return std::to_string(std::get<std::int64_t>(Value));
    case TPropKind::Single:
        return FloatText(std::get<float>(Value));
    case TPropKind::Double:
        return FloatText(std::get<double>(Value));
    case TPropKind::Enumeration: {
        const std::int64_t ordinal = std::get<std::int64_t>(Value);
        if (Prop.Enum && ordinal >= 0 &&
            ordinal < static_cast<std::int64_t>(Prop.Enum->Names.size()))
            return Prop.Enum->Names[static_cast<std::size_t>(ordinal)];
        return std::to_string(ordinal); // no name: reads back as an error, never as a wrong member
    }
    case TPropKind::Color:
        return HexColor(std::get<std::int64_t>(Value));
    case TPropKind::String:
        return QuotedString(std::get<std::string>(Value));
    case TPropKind::Object:
        break;
    }
    return {};
}

void WriteObject(const TPersistent& Object, int Depth, std::string& Out)
{
    if (Depth > MaxDepth)
        throw Exception("Cannot write the properties of " + Object.ClassName() +
                        ": the objects contain themselves");
    const std::string indent(static_cast<std::size_t>(Depth) * 2, ' ');
    for (const TPropInfo* p : Object.ClassInfo().AllProperties()) {
        if (p->Kind == TPropKind::Object) {
            const TPersistent* nested = p->ConstObject ? p->ConstObject(Object) : nullptr;
            if (!nested)
                continue;
            std::string inner;
            WriteObject(*nested, Depth + 1, inner);
            if (!inner.empty())
                Out += indent + p->Name + " {\n" + inner + indent + "}\n";
            continue;
        }
        if (!p->Get)
            continue;
        const TPropValue value = p->Get(Object);
        const std::optional<TPropValue> def = Object.DefaultOf(*p);
        if (def && *def == value)
            continue;
        Out += indent + p->Name + " = " + ValueText(*p, value) + "\n";
    }
}

} // namespace

std::string WriteProperties(const TPersistent& Object)
{
    std::string out;
    WriteObject(Object, 0, out);
    return out;
}

// ---- reading -------------------------------------------------------------------------------

namespace {

bool IsIdentStart(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}
bool IsIdentChar(char C)
{
    return IsIdentStart(C) || (C >= '0' && C <= '9');
}

const char* KindName(TPropKind Kind)
{
    switch (Kind) {
    case TPropKind::Boolean:
        return "Boolean";
    case TPropKind::Integer:
        return "Integer";
    case TPropKind::Single:
        return "Single";
    case TPropKind::Double:
        return "Double";
    case TPropKind::Enumeration:
        return "enumeration";
    case TPropKind::Color:
        return "colour";
    case TPropKind::String:
        return "string";
    case TPropKind::Object:
        return "object";
    }
    return "";
}

bool ParseString(std::string_view Text, std::string& Value)
{
    if (Text.size() < 2 || Text.front() != '"' || Text.back() != '"')
        return false;
    std::string out;
    for (std::size_t i = 1; i + 1 < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '"')
            return false; // a quote inside must be escaped
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i + 1 >= Text.size())
            return false;
        switch (Text[i]) {
        case '"':
            out.push_back('"');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'x': {
            if (i + 3 >= Text.size())
                return false;
            std::int64_t byte = 0;
            if (!ParseIntegerText(std::string("$") + std::string(Text.substr(i + 1, 2)), 0, 255,
                                  byte))
                return false;
            out.push_back(static_cast<char>(byte));
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    Value = std::move(out);
    return true;
}

template <class F> bool ParseStreamFloat(std::string_view Text, F& Value)
{
    if (SameText(Text, "NAN")) {
        Value = std::numeric_limits<F>::quiet_NaN();
        return true;
    }
    if (SameText(Text, "INF") || SameText(Text, "+INF")) {
        Value = std::numeric_limits<F>::infinity();
        return true;
    }
    if (SameText(Text, "-INF")) {
        Value = -std::numeric_limits<F>::infinity();
        return true;
    }
    return ParseFloatText(Text, '.', Value);
}

// The value of a line for a property of the given kind; nullopt when the text does not fit.
std::optional<TPropValue> ParseValue(const TPropInfo& Prop, std::string_view Text)
{
    switch (Prop.Kind) {
    case TPropKind::Boolean:
        if (SameText(Text, "True"))
            return TPropValue(true);
        if (SameText(Text, "False"))
            return TPropValue(false);
        return std::nullopt;
    case TPropKind::Integer: {
        std::int64_t v = 0;
        if (!ParseIntegerText(Text, std::numeric_limits<int>::min(),
                              std::numeric_limits<int>::max(), v))
            return std::nullopt;
        return TPropValue(v);
    }
    case TPropKind::Single: {
        float v = 0;
        if (!ParseStreamFloat(Text, v))
            return std::nullopt;
        return TPropValue(v);
    }
    case TPropKind::Double: {
        double v = 0;
        if (!ParseStreamFloat(Text, v))
            return std::nullopt;
        return TPropValue(v);
    }
    case TPropKind::Enumeration: {
        const int ordinal = Prop.Enum ? Prop.Enum->OrdinalOf(Text) : -1;
        if (ordinal < 0)
            return std::nullopt;
        return TPropValue(static_cast<std::int64_t>(ordinal));
    }
    case TPropKind::Color: {
        std::int64_t v = 0;
        if (!ParseIntegerText(Text, 0, std::numeric_limits<std::uint32_t>::max(), v))
            return std::nullopt;
        return TPropValue(v);
    }
    case TPropKind::String: {
        std::string v;
        if (!ParseString(Text, v))
            return std::nullopt;
        return TPropValue(std::move(v));
    }
    case TPropKind::Object:
        break;
    }
    return std::nullopt;
}

struct TOpenBlock {
    TPersistent* Object;
    std::string Name;
    int Line;
};

[[noreturn]] void Fail(int Line, const std::string& Message)
{
    throw EReadError("Line " + std::to_string(Line) + ": " + Message);
}

} // namespace

void ReadProperties(TPersistent& Object, std::string_view Text)
{
    std::vector<TOpenBlock> blocks{{&Object, std::string(), 0}};
    int line = 0;
    std::size_t pos = 0;
    while (pos < Text.size()) {
        const std::size_t end = std::min(Text.find('\n', pos), Text.size());
        const std::string_view raw = Text.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        const std::string_view s = Trim(raw);
        if (s.empty() || s.front() == '#')
            continue;
        if (s == "}") {
            if (blocks.size() == 1)
                Fail(line, "'}' without an open block");
            blocks.pop_back();
            continue;
        }
        TPersistent& target = *blocks.back().Object;
        std::size_t n = 0;
        if (!IsIdentStart(s[0]))
            Fail(line, "expected a property name, found '" + std::string(s) + "'");
        while (n < s.size() && IsIdentChar(s[n]))
            ++n;
        const std::string name(s.substr(0, n));
        const std::string_view rest = Trim(s.substr(n));
        const TPropInfo* prop = target.ClassInfo().FindProperty(name);
        if (!prop)
            Fail(line, "unknown property '" + name + "' of " + target.ClassName());

        if (rest == "{") {
            if (prop->Kind != TPropKind::Object)
                Fail(line, "property '" + name + "' is not an object and takes no block");
            TPersistent* nested = prop->Object ? prop->Object(target) : nullptr;
            if (!nested)
                Fail(line, "property '" + name + "' has no object to read into");
            if (blocks.size() > MaxDepth)
                Fail(line, "blocks nested too deep at property '" + name + "'");
            blocks.push_back({nested, name, line});
            continue;
        }
        if (rest.empty() || rest.front() != '=')
            Fail(line, "expected '=' or '{' after property '" + name + "'");
        if (prop->Kind == TPropKind::Object)
            Fail(line, "property '" + name + "' is an object and takes a block, not a value");
        const std::string_view valueText = Trim(rest.substr(1));
        std::optional<TPropValue> value = ParseValue(*prop, valueText);
        if (!value) {
            if (prop->Kind == TPropKind::Enumeration)
                Fail(line,
                     "'" + std::string(valueText) + "' is not a member of " +
                         (prop->Enum ? prop->Enum->TypeName : std::string("the enumeration")) +
                         " for property '" + name + "'");
            Fail(line, "'" + std::string(valueText) + "' is not a valid " + KindName(prop->Kind) +
                           " value for property '" + name + "'");
        }
        if (!prop->Set)
            Fail(line, "property '" + name + "' is read-only");
        try {
            prop->Set(target, *value);
        } catch (const std::exception& e) {
            Fail(line, "property '" + name + "': " + e.what());
        }
    }
    if (blocks.size() > 1)
        Fail(line, "block '" + blocks.back().Name + "' opened on line " +
                       std::to_string(blocks.back().Line) + " is not closed");
}

// ---- components ----------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner)
{
    if (!AOwner)
        return;
    try {
        AOwner->InsertComponent(this);
    } catch (...) {
        // A constructor that fails runs no destructor: whoever heard of this component hears
        // that it goes, and the owner lets go of it.
        BeginDestroy();
        AOwner->RemoveComponent(this);
        throw;
    }
}

TComponent::~TComponent()
{
    BeginDestroy();
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

const TClassInfo& TComponent::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TPropInfo tag;
        tag.Name = "Tag";
        tag.Kind = TPropKind::Integer;
        tag.Default = TPropValue(std::int64_t(0));
        tag.Get = [](const TPersistent& o) {
            return TPropValue(static_cast<std::int64_t>(static_cast<const TComponent&>(o).Tag()));
        };
        tag.Set = [](TPersistent& o, const TPropValue& v) {
            static_cast<TComponent&>(o).SetTag(
                static_cast<std::intptr_t>(std::get<std::int64_t>(v)));
        };
        std::vector<TPropInfo> props;
        props.push_back(std::move(tag));
        return TClassInfo("TComponent", &TPersistent::StaticClassInfo(), std::move(props));
    }();
    return info;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    std::erase(FComponents, AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    // Never hold a reference to a component that is already going.
    if (FDestroying || AComponent->FDestroying)
        return;
    // Components of one owner hear of each other through the owner's notification.
    if (FOwner && AComponent->FOwner == FOwner)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    auto& other = AComponent->FFreeNotifies;
    if (std::find(other.begin(), other.end(), this) == other.end())
        other.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    if (!AComponent)
        return;
    std::erase(FFreeNotifies, AComponent);
    std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    Broadcast(AComponent, Operation);
}

void TComponent::Broadcast(TComponent* AComponent, TOperation Operation)
{
    // The last first; a handler may free components of this list, so the index is kept within
    // the list as it is after each call. A handler that raises does not keep the news from the
    // others (they may hold the component that goes); the first error is passed on afterwards.
    std::exception_ptr error;
    auto i = static_cast<std::ptrdiff_t>(FComponents.size()) - 1;
    while (i >= 0) {
        try {
            FComponents[static_cast<std::size_t>(i)]->Notification(AComponent, Operation);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        --i;
        const auto count = static_cast<std::ptrdiff_t>(FComponents.size());
        if (i >= count)
            i = count - 1;
    }
    if (error)
        std::rethrow_exception(error);
}

void TComponent::BeginDestroy()
{
    if (FRemoveSent)
        return;
    FRemoveSent = true;
    // This component and everything it owns is going from now on.
    std::vector<TComponent*> pending{this};
    while (!pending.empty()) {
        TComponent* c = pending.back();
        pending.pop_back();
        c->FDestroying = true;
        pending.insert(pending.end(), c->FComponents.begin(), c->FComponents.end());
    }
    // A handler that raises cannot stop a component from going: its error is dropped here, in
    // a destructor, instead of ending the program.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // Unlinked before the call, so no list keeps this pointer even when the handler does
        // not call the inherited Notification.
        std::erase(other->FFreeNotifies, this);
        try {
            other->Notification(this, opRemove);
        } catch (...) {
        }
    }
    if (FOwner) {
        try {
            FOwner->Notification(this, opRemove);
        } catch (...) {
        }
    }
}

void TComponent::DestroyComponents()
{
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        delete last; // its destructor takes it out of this list
        if (!FComponents.empty() && FComponents.back() == last)
            FComponents.pop_back();
    }
}

// ---- class registry ------------------------------------------------------------------------

TComponent& TClassFactory::operator()(TComponent& Owner) const
{
    std::unique_ptr<TPersistent> made = FMake(&Owner);
    auto* component = dynamic_cast<TComponent*>(made.get());
    if (!component || component->Owner() != &Owner)
        throw Exception("Cannot create a " + (made ? made->ClassName() : std::string("class")) +
                        " owned by " + Owner.ClassName());
    // The owner's list is the one holder from here on: it frees the component.
    static_cast<void>(made.release());
    return *component;
}

namespace {

std::map<std::string, TClassFactory>& Registry()
{
    static std::map<std::string, TClassFactory> registry;
    return registry;
}

} // namespace

void RegisterClass(const std::string& ClassName, TClassFactory Factory)
{
    if (!Factory)
        return; // an empty factory could only fail later, when called
    Registry().emplace(ClassName, std::move(Factory));
}

const TClassFactory* GetClass(const std::string& ClassName)
{
    const auto& registry = Registry();
    const auto it = registry.find(ClassName);
    return it == registry.end() ? nullptr : &it->second;
}

const TClassFactory& FindClass(const std::string& ClassName)
{
    if (const TClassFactory* f = GetClass(ClassName))
        return *f;
    throw EClassNotFound("Class " + ClassName + " not found");
}

std::vector<std::string> RegisteredClassNames()
{
    std::vector<std::string> names;
    for (const auto& entry : Registry())
        names.push_back(entry.first);
    return names;
}

} // namespace vorn
