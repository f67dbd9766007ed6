#include "trelline/wire/Codec.h"

#include <msgpack.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace trelline::wire {
namespace {

// ---- encoding ------------------------------------------------------------------------------

struct ByteSink {
    Bytes& out;
    void write(const char* data, std::size_t size) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
    }
};

// A float's bits, copied: the browser build's standard library (emscripten's libc++) has no
// std::bit_cast.
template <typename Bits, typename Float>
Bits bitsOf(Float value) {
    static_assert(sizeof(Bits) == sizeof(Float));
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The library's pack_float and pack_double write a whole-number float as an integer (and convert
// one beyond the 64-bit range without a check), which the decoder rightly refuses where a float
// belongs; floats are written here in their float32 and float64 forms, bit for bit.
class Packer : public msgpack::packer<ByteSink> {
  public:
    explicit Packer(ByteSink& sink) : msgpack::packer<ByteSink>(sink), sink_(sink) {}

    void packFloat32(float value) {
        const auto bits = bitsOf<std::uint32_t>(value);
        char bytes[5] = {static_cast<char>(0xca)};
        for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<char>(bits >> (24 - 8 * i));
        sink_.write(bytes, sizeof bytes);
    }
    void packFloat64(double value) {
        const auto bits = bitsOf<std::uint64_t>(value);
        char bytes[9] = {static_cast<char>(0xcb)};
        for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
        sink_.write(bytes, sizeof bytes);
    }

  private:
    ByteSink& sink_;
};

void packText(Packer& pk, const std::string& text) {
    pk.pack_str(static_cast<std::uint32_t>(text.size()));
    pk.pack_str_body(text.data(), static_cast<std::uint32_t>(text.size()));
}
void packBool(Packer& pk, bool value) {
    value ? pk.pack_true() : pk.pack_false();
}

void packValue(Packer& pk, const Value& value) {
    const auto tag = static_cast<std::uint8_t>(value.index());
    if (std::holds_alternative<std::monostate>(value)) {
        pk.pack_array(1);
        pk.pack_uint8(tag);
        return;
    }
    pk.pack_array(2);
    pk.pack_uint8(tag);
    std::visit(
        [&pk](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                packBool(pk, v);
            else if constexpr (std::is_same_v<T, std::uint8_t>)
                pk.pack_uint8(v);
            else if constexpr (std::is_same_v<T, std::int16_t>)
                pk.pack_int16(v);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                pk.pack_int32(v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                pk.pack_int64(v);
            else if constexpr (std::is_same_v<T, float>)
                pk.packFloat32(v);
            else if constexpr (std::is_same_v<T, double>)
                pk.packFloat64(v);
            else if constexpr (std::is_same_v<T, std::string>)
                packText(pk, v);
        },
        value);
}

void packFields(Packer& pk, const Hello& m) {
    pk.pack_uint32(m.protocolVersion);
    packText(pk, m.appId);
    packText(pk, m.appVersion);
    packText(pk, m.userName);
    packText(pk, m.userId);
}
void packFields(Packer& pk, const SelectRegion& m) {
    packText(pk, m.region);
}
void packFields(Packer& pk, const CreateRoom& m) {
    packText(pk, m.name);
    pk.pack_uint8(m.maxPlayers);
    packBool(pk, m.isVisible);
    packBool(pk, m.isOpen);
    pk.pack_int32(m.playerTtlMs);
    pk.pack_int32(m.emptyRoomTtlMs);
    packBool(pk, m.suppressRoomEvents);
    packBool(pk, m.publishUserId);
}
void packFields(Packer& pk, const JoinRandomRoom& m) {
    pk.pack_uint8(m.maxPlayers);
}
void packFields(Packer& pk, const LeaveRoom& m) {
    packBool(pk, m.willComeBack);
}
void packFields(Packer& pk, const RaiseEvent& m) {
    pk.pack_uint8(m.code);
    packBool(pk, m.reliable);
    pk.pack_uint8(m.channel);
    pk.pack_uint8(m.receiverGroup);
    packValue(pk, m.content);
}
void packTextList(Packer& pk, const std::vector<std::string>& list) {
    pk.pack_array(static_cast<std::uint32_t>(list.size()));
    for (const auto& s : list) packText(pk, s);
}
void packFields(Packer& pk, const Regions& m) {
    packTextList(pk, m.regions);
    packTextList(pk, m.servers);
}
void packFields(Packer& pk, const ConnectResult& m) {
    pk.pack_int32(m.errorCode);
    packText(pk, m.errorText);
    packText(pk, m.region);
    packText(pk, m.cluster);
}
void packFields(Packer& pk, const Stats& m) {
    pk.pack_int32(m.playersInRooms);
    pk.pack_int32(m.rooms);
}
void packFields(Packer& pk, const RoomResult& m) {
    pk.pack_uint8(m.request);
    pk.pack_int32(m.errorCode);
    packText(pk, m.errorText);
    packText(pk, m.roomName);
    pk.pack_int32(m.localPlayerNr);
    pk.pack_uint8(m.maxPlayers);
}
void packFields(Packer& pk, const JoinEvent& m) {
    pk.pack_int32(m.playerNr);
    pk.pack_array(static_cast<std::uint32_t>(m.playerNrs.size()));
    for (std::int32_t nr : m.playerNrs) pk.pack_int32(nr);
    packText(pk, m.userName);
    packText(pk, m.userId);
}
void packFields(Packer& pk, const LeaveEvent& m) {
    pk.pack_int32(m.playerNr);
    packBool(pk, m.isInactive);
}
void packFields(Packer& pk, const CustomEvent& m) {
    pk.pack_int32(m.senderNr);
    pk.pack_uint8(m.code);
    packBool(pk, m.reliable);
    pk.pack_uint8(m.channel);
    packValue(pk, m.content);
}
void packFields(Packer& pk, const LeaveResult& m) {
    pk.pack_int32(m.errorCode);
    packText(pk, m.errorText);
}
void packFields(Packer& pk, const ServerError& m) {
    pk.pack_int32(m.errorCode);
    packText(pk, m.errorText);
}

// Number of fields after the type, per message.
template <typename M>
constexpr std::uint32_t fieldCount() {
    if constexpr (std::is_same_v<M, Hello>)
        return 5;
    else if constexpr (std::is_same_v<M, SelectRegion>)
        return 1;
    else if constexpr (std::is_same_v<M, CreateRoom>)
        return 8;
    else if constexpr (std::is_same_v<M, JoinRandomRoom>)
        return 1;
    else if constexpr (std::is_same_v<M, LeaveRoom>)
        return 1;
    else if constexpr (std::is_same_v<M, RaiseEvent>)
        return 5;
    else if constexpr (std::is_same_v<M, Regions>)
        return 2;
    else if constexpr (std::is_same_v<M, ConnectResult>)
        return 4;
    else if constexpr (std::is_same_v<M, Stats>)
        return 2;
    else if constexpr (std::is_same_v<M, RoomResult>)
        return 6;
    else if constexpr (std::is_same_v<M, JoinEvent>)
        return 4;
    else if constexpr (std::is_same_v<M, LeaveEvent>)
        return 2;
    else if constexpr (std::is_same_v<M, CustomEvent>)
        return 5;
    else if constexpr (std::is_same_v<M, LeaveResult>)
        return 2;
    else if constexpr (std::is_same_v<M, ServerError>)
        return 2;
}

template <typename Variant>
void encodeMessageInto(const Variant& message, Bytes& out) {
    out.clear();
    ByteSink sink{out};
    Packer pk(sink);
    std::visit(
        [&pk](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            pk.pack_array(1 + fieldCount<M>());
            pk.pack_uint8(M::kType);
            packFields(pk, m);
        },
        message);
}

template <typename Variant>
Bytes encodeMessage(const Variant& message) {
    Bytes out;
    out.reserve(32);
    encodeMessageInto(message, out);
    return out;
}

// ---- decoding ------------------------------------------------------------------------------

// Thrown only inside this file and turned into a DecodeError at the public boundary.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The content of an event, in a message otherwise sound.
struct MalformedContent : Malformed {
    using Malformed::Malformed;
};

template <typename I>
I integerIn(const msgpack::object& o, const char* what) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            throw Malformed(std::string(what) + " out of range");
        return static_cast<I>(o.via.u64);
    }
    if (o.type == msgpack::type::NEGATIVE_INTEGER) {
        if constexpr (std::is_signed_v<I>) {
            if (o.via.i64 < static_cast<std::int64_t>(std::numeric_limits<I>::min()))
                throw Malformed(std::string(what) + " out of range");
            return static_cast<I>(o.via.i64);
        }
        throw Malformed(std::string(what) + " must not be negative");
    }
    throw Malformed(std::string(what) + " must be an integer");
}

bool booleanOf(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::BOOLEAN) throw Malformed(std::string(what) + " must be a boolean");
    return o.via.boolean;
}

std::string textOf(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::STR) throw Malformed(std::string(what) + " must be a text");
    if (o.via.str.size > kMaxTextBytes) throw Malformed(std::string(what) + " too long");
    std::string text(o.via.str.ptr, o.via.str.size);
    if (!isValidUtf8(text)) throw Malformed(std::string(what) + " is not UTF-8");
    return text;
}

const msgpack::object_array& arrayOf(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::ARRAY) throw Malformed(std::string(what) + " must be a list");
    if (o.via.array.size > kMaxListEntries) throw Malformed(std::string(what) + " too long");
    return o.via.array;
}

Value valueOf(const msgpack::object& o) {
    const auto& a = arrayOf(o, "value");
    if (a.size < 1) throw Malformed("value without type tag");
    const auto tag = integerIn<std::uint8_t>(a.ptr[0], "value type tag");
    if (tag == 0) {
        if (a.size != 1) throw Malformed("null value with a payload");
        return Value{};
    }
    if (a.size != 2) throw Malformed("value must be [tag, payload]");
    const msgpack::object& p = a.ptr[1];
    switch (tag) {
        case 1:
            return booleanOf(p, "bool value");
        case 2:
            return integerIn<std::uint8_t>(p, "byte value");
        case 3:
            return integerIn<std::int16_t>(p, "short value");
        case 4:
            return integerIn<std::int32_t>(p, "int value");
        case 5:
            return integerIn<std::int64_t>(p, "long value");
        case 6:
            if (p.type != msgpack::type::FLOAT32) throw Malformed("float value must be float32");
            return static_cast<float>(p.via.f64);
        case 7:
            if (p.type != msgpack::type::FLOAT64) throw Malformed("double value must be float64");
            return p.via.f64;
        case 8:
            return textOf(p, "text value");
        default:
            throw Malformed("unknown value type tag " + std::to_string(tag));
    }
}

std::vector<std::string> textListOf(const msgpack::object& o, const char* what) {
    const auto& a = arrayOf(o, what);
    std::vector<std::string> list;
    list.reserve(a.size);
    for (std::uint32_t i = 0; i < a.size; ++i) list.push_back(textOf(a.ptr[i], what));
    return list;
}

// Reads the fields of one message in order.
class Fields {
  public:
    explicit Fields(const msgpack::object_array& a) : a_(a) {}
    const msgpack::object& next() { return a_.ptr[index_++]; }
    std::uint8_t u8(const char* w) { return integerIn<std::uint8_t>(next(), w); }
    std::uint32_t u32(const char* w) { return integerIn<std::uint32_t>(next(), w); }
    std::int32_t i32(const char* w) { return integerIn<std::int32_t>(next(), w); }
    bool flag(const char* w) { return booleanOf(next(), w); }
    std::string text(const char* w) { return textOf(next(), w); }
    std::vector<std::string> texts(const char* w) { return textListOf(next(), w); }
    // The content of an event: its last field, so everything else has been read by then.
    Value content() {
        try {
            return valueOf(next());
        } catch (const MalformedContent&) {
            throw;
        } catch (const Malformed& e) {
            throw MalformedContent(std::string("event content: ") + e.what());
        }
    }

  private:
    const msgpack::object_array& a_;
    std::uint32_t index_ = 1;  // after the type
};

Hello readHello(Fields& f) {
    Hello m;
    m.protocolVersion = f.u32("protocol version");
    m.appId = f.text("application id");
    m.appVersion = f.text("application version");
    m.userName = f.text("user name");
    m.userId = f.text("user id");
    return m;
}
CreateRoom readCreateRoom(Fields& f) {
    CreateRoom m;
    m.name = f.text("room name");
    m.maxPlayers = f.u8("max players");
    m.isVisible = f.flag("visible flag");
    m.isOpen = f.flag("open flag");
    m.playerTtlMs = f.i32("player time-to-live");
    m.emptyRoomTtlMs = f.i32("empty-room time-to-live");
    m.suppressRoomEvents = f.flag("suppress-room-events flag");
    m.publishUserId = f.flag("publish-user-id flag");
    return m;
}
RaiseEvent readRaiseEvent(Fields& f) {
    RaiseEvent m;
    m.code = f.u8("event code");
    m.reliable = f.flag("reliable flag");
    m.channel = f.u8("channel");
    m.receiverGroup = f.u8("receiver group");
    m.content = f.content();
    return m;
}
RoomResult readRoomResult(Fields& f) {
    RoomResult m;
    m.request = f.u8("request");
    if (m.request != CreateRoom::kType && m.request != JoinRandomRoom::kType)
        throw Malformed("room result for an unknown request");
    m.errorCode = f.i32("error code");
    m.errorText = f.text("error text");
    m.roomName = f.text("room name");
    m.localPlayerNr = f.i32("local player number");
    m.maxPlayers = f.u8("max players");
    return m;
}
JoinEvent readJoinEvent(Fields& f) {
    JoinEvent m;
    m.playerNr = f.i32("player number");
    const auto& list = arrayOf(f.next(), "player numbers");
    for (std::uint32_t i = 0; i < list.size; ++i)
        m.playerNrs.push_back(integerIn<std::int32_t>(list.ptr[i], "player number"));
    m.userName = f.text("user name");
    m.userId = f.text("user id");
    return m;
}
CustomEvent readCustomEvent(Fields& f) {
    CustomEvent m;
    m.senderNr = f.i32("sender number");
    m.code = f.u8("event code");
    m.reliable = f.flag("reliable flag");
    m.channel = f.u8("channel");
    m.content = f.content();
    return m;
}

// Parses the frame as exactly one MessagePack array and checks its type and field count.
template <typename Handler>
auto withMessageArray(std::span<const std::uint8_t> frame, Handler&& handler) {
    if (frame.empty()) throw Malformed("empty frame");
    std::size_t offset = 0;
    // Texts, binaries and extensions are bounded by the frame; their checks come with the fields
    // (a text too long in an event's content costs only that event). Lists and maps are bounded
    // here, as the parser allocates for them on their header alone.
    const msgpack::unpack_limit limit(kMaxListEntries, 0, frame.size(), frame.size(), frame.size(),
                                      4);
    // One zone per thread, emptied after each message: decoding allocates nothing once its
    // first chunk exists (a message of ordinary size fits in it).
    static thread_local msgpack::zone zone;
    struct Emptied {
        ~Emptied() { zone.clear(); }
    } emptied;
    msgpack::object root;
    try {
        bool referenced = false;
        root = msgpack::unpack(zone, reinterpret_cast<const char*>(frame.data()), frame.size(),
                               offset, referenced, nullptr, nullptr, limit);
    } catch (const std::exception& e) {
        throw Malformed(std::string("not MessagePack: ") + e.what());
    }
    if (offset != frame.size()) throw Malformed("trailing bytes after the message");
    const auto& a = arrayOf(root, "message");
    if (a.size < 1) throw Malformed("message without type");
    const auto type = integerIn<std::uint8_t>(a.ptr[0], "message type");
    return handler(type, a);
}

void expectFields(const msgpack::object_array& a, std::uint32_t count, const char* name) {
    if (a.size != count + 1)
        throw Malformed(std::string(name) + " must have " + std::to_string(count) + " fields");
}

template <typename M>
M readSimple(Fields& f);
template <>
SelectRegion readSimple(Fields& f) {
    return SelectRegion{f.text("region")};
}
template <>
JoinRandomRoom readSimple(Fields& f) {
    return JoinRandomRoom{f.u8("max players")};
}
template <>
LeaveRoom readSimple(Fields& f) {
    return LeaveRoom{f.flag("will-come-back flag")};
}
template <>
Regions readSimple(Fields& f) {
    Regions m;
    m.regions = f.texts("regions");
    m.servers = f.texts("servers");
    if (m.regions.size() != m.servers.size())
        throw Malformed("regions and servers differ in length");
    return m;
}
template <>
ConnectResult readSimple(Fields& f) {
    ConnectResult m;
    m.errorCode = f.i32("error code");
    m.errorText = f.text("error text");
    m.region = f.text("region");
    m.cluster = f.text("cluster");
    return m;
}
template <>
Stats readSimple(Fields& f) {
    Stats m;
    m.playersInRooms = f.i32("players in rooms");
    m.rooms = f.i32("rooms");
    return m;
}
template <>
LeaveEvent readSimple(Fields& f) {
    LeaveEvent m;
    m.playerNr = f.i32("player number");
    m.isInactive = f.flag("inactive flag");
    return m;
}
template <>
LeaveResult readSimple(Fields& f) {
    LeaveResult m;
    m.errorCode = f.i32("error code");
    m.errorText = f.text("error text");
    return m;
}
template <>
ServerError readSimple(Fields& f) {
    ServerError m;
    m.errorCode = f.i32("error code");
    m.errorText = f.text("error text");
    return m;
}

template <typename M>
M readMessage(Fields& f) {
    if constexpr (std::is_same_v<M, Hello>)
        return readHello(f);
    else if constexpr (std::is_same_v<M, CreateRoom>)
        return readCreateRoom(f);
    else if constexpr (std::is_same_v<M, RaiseEvent>)
        return readRaiseEvent(f);
    else if constexpr (std::is_same_v<M, RoomResult>)
        return readRoomResult(f);
    else if constexpr (std::is_same_v<M, JoinEvent>)
        return readJoinEvent(f);
    else if constexpr (std::is_same_v<M, CustomEvent>)
        return readCustomEvent(f);
    else
        return readSimple<M>(f);
}

// Tries each alternative of the variant whose type number matches.
template <typename Variant, std::size_t I = 0>
Variant readAlternative(std::uint8_t type, const msgpack::object_array& a) {
    if constexpr (I == std::variant_size_v<Variant>) {
        throw Malformed("unknown message type " + std::to_string(type));
    } else {
        using M = std::variant_alternative_t<I, Variant>;
        if (type == M::kType) {
            expectFields(a, fieldCount<M>(), "message");
            Fields f(a);
            return Variant(readMessage<M>(f));
        }
        return readAlternative<Variant, I + 1>(type, a);
    }
}

template <typename Variant>
Decoded<Variant> decodeMessage(std::span<const std::uint8_t> frame) {
    try {
        return withMessageArray(frame, [](std::uint8_t type, const msgpack::object_array& a) {
            return readAlternative<Variant>(type, a);
        });
    } catch (const MalformedContent& e) {
        return DecodeError{e.what(), true};
    } catch (const Malformed& e) {
        return DecodeError{e.what()};
    } catch (const std::bad_alloc&) {
        return DecodeError{"out of memory while decoding"};
    }
}

}  // namespace

Bytes encode(const ClientMessage& message) {
    return encodeMessage(message);
}
Bytes encode(const ServerMessage& message) {
    return encodeMessage(message);
}
void encodeInto(const ServerMessage& message, Bytes& out) {
    encodeMessageInto(message, out);
}

Decoded<ClientMessage> decodeClientMessage(std::span<const std::uint8_t> frame) {
    return decodeMessage<ClientMessage>(frame);
}
Decoded<ServerMessage> decodeServerMessage(std::span<const std::uint8_t> frame) {
    return decodeMessage<ServerMessage>(frame);
}

Bytes encodeValue(const Value& value) {
    Bytes out;
    ByteSink sink{out};
    Packer pk(sink);
    packValue(pk, value);
    return out;
}

Decoded<Value> decodeValue(std::span<const std::uint8_t> bytes) {
    try {
        if (bytes.empty()) throw Malformed("empty value");
        std::size_t offset = 0;
        const msgpack::unpack_limit limit(2, 0, kMaxTextBytes, 0, 0, 2);
        msgpack::object_handle handle;
        try {
            handle = msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                     offset, nullptr, nullptr, limit);
        } catch (const std::exception& e) {
            throw Malformed(std::string("not MessagePack: ") + e.what());
        }
        if (offset != bytes.size()) throw Malformed("trailing bytes after the value");
        return valueOf(handle.get());
    } catch (const Malformed& e) {
        return DecodeError{e.what()};
    }
}

}  // namespace trelline::wire
