// Decode, re-encode, decode: the same bytes. The input's own bytes may use longer forms than the
// encoder writes, so the promise is about the encoder's bytes: they decode, and encode again to
// themselves.
#include <variant>

#include "harness.h"
#include "trelline/wire/Codec.h"

namespace trelline::fuzz {
namespace {

namespace wire = trelline::wire;

template <typename Variant>
void roundTrip(Input input, wire::Decoded<Variant> (*decode)(std::span<const std::uint8_t>)) {
    const auto first = decode(input);
    const auto* message = std::get_if<Variant>(&first);
    if (message == nullptr) return;
    const wire::Bytes encoded = wire::encode(*message);
    const auto second = decode(encoded);
    const auto* again = std::get_if<Variant>(&second);
    require(again != nullptr, "an encoded message decodes");
    require(again->index() == message->index(), "a message keeps its type through the wire");
    require(wire::encode(*again) == encoded,
            "a message decoded from the encoder's bytes encodes "
            "to the same bytes");
}

// The server's part: the content of a client's event goes out again in a custom event, which
// every receiver must be able to decode.
void relay(Input input) {
    const auto decoded = wire::decodeClientMessage(input);
    const auto* message = std::get_if<wire::ClientMessage>(&decoded);
    if (message == nullptr) return;
    const auto* raise = std::get_if<wire::RaiseEvent>(message);
    if (raise == nullptr) return;
    const wire::Bytes event = wire::encode(wire::ServerMessage(
        wire::CustomEvent{2, raise->code, raise->reliable, raise->channel, raise->content}));
    const auto received = wire::decodeServerMessage(event);
    const auto* back = std::get_if<wire::ServerMessage>(&received);
    require(back != nullptr, "a relayed event decodes at the receivers");
    require(std::get<wire::CustomEvent>(*back).content.index() == raise->content.index(),
            "a relayed event keeps the type of its content");
}

}  // namespace

void wireRoundTrip(Input input) {
    roundTrip<wire::ClientMessage>(input, wire::decodeClientMessage);
    roundTrip<wire::ServerMessage>(input, wire::decodeServerMessage);
    relay(input);
    const auto value = wire::decodeValue(input);
    if (const auto* v = std::get_if<wire::Value>(&value)) {
        const wire::Bytes encoded = wire::encodeValue(*v);
        const auto again = wire::decodeValue(encoded);
        require(std::holds_alternative<wire::Value>(again), "an encoded value decodes");
        require(wire::encodeValue(std::get<wire::Value>(again)) == encoded,
                "a value decoded from the encoder's bytes encodes to the same bytes");
    }
}

}  // namespace trelline::fuzz
