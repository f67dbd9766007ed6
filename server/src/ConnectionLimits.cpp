/*
 * Admits connections against per-address and server-wide counts, and takes them back through
 * move-only tickets. admit() counts a connection as ungreeted, greet() moves it to the clients,
 * and release() undoes whichever state the ticket is in. The counts change under one mutex, and
 * the object must outlive its tickets, which point back to it.
 */
#include "ConnectionLimits.h"

#include <algorithm>
#include <utility>

namespace trelline::server {

namespace {

// The smallest number of connections not yet greeted the whole server allows, so a server with
// few client places still lets players through while others are half-way in.
constexpr int kMinUngreeted = 64;

// The counting key of an address: an IPv4 address (also one mapped into IPv6) whole, an IPv6
// address by its first 64 bits. Printable, as it names the address in the log.
std::string keyOf(const boost::asio::ip::address& address) {
    if (address.is_v4()) return address.to_string();
    const auto v6 = address.to_v6();
    if (v6.is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
    auto bytes = v6.to_bytes();
    // Clearing the last eight bytes gives all hosts of one /64 the same key.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

}  // namespace

ConnectionLimits::ConnectionLimits(const Settings& settings)
    : maxClients_(settings.maxClients),
      maxPerAddress_(settings.maxClientsPerAddress),
      maxUngreetedPerAddress_(settings.maxUngreetedPerAddress),
      maxUngreeted_(std::max(settings.maxClients, kMinUngreeted)) {}

std::variant<ConnectionLimits::Ticket, ConnectionLimits::Refusal> ConnectionLimits::admit(
    const boost::asio::ip::address& address) {
    std::string key = keyOf(address);
    std::lock_guard lock(mutex_);
    // Creates a zeroed entry for a new address; a refusal erases it again, so the map keeps only
    // addresses with live connections.
    PerAddress& counts = addresses_[key];
    std::string refusal;
    if (counts.connections >= maxPerAddress_)
        refusal = std::to_string(counts.connections) + " connections from that address already";
    else if (counts.ungreeted >= maxUngreetedPerAddress_)
        refusal = std::to_string(counts.ungreeted) + " connections from that address not greeted";
    else if (ungreeted_ >= maxUngreeted_)
        refusal = std::to_string(ungreeted_) + " connections not greeted";
    if (!refusal.empty()) {
        if (counts.connections == 0) addresses_.erase(key);
        return Refusal{"refused a connection from " + key + ": " + refusal};
    }
    ++counts.connections;
    ++counts.ungreeted;
    ++ungreeted_;
    Ticket ticket;
    ticket.limits_ = this;
    ticket.key_ = std::move(key);
    // The move empties the local ticket. That matters because it is destroyed while the lock is
    // still held, and a release then would lock the mutex a second time.
    return ticket;
}

int ConnectionLimits::clients() {
    std::lock_guard lock(mutex_);
    return clients_;
}

bool ConnectionLimits::greet(Ticket& ticket) {
    std::lock_guard lock(mutex_);
    // Checked and counted under one lock, so two Hellos cannot both take the last place.
    if (clients_ >= maxClients_) return false;
    ++clients_;
    --ungreeted_;
    --addresses_[ticket.key_].ungreeted;
    ticket.greeted_ = true;
    return true;
}

void ConnectionLimits::release(Ticket& ticket) {
    std::lock_guard lock(mutex_);
    auto it = addresses_.find(ticket.key_);
    if (ticket.greeted_) {
        --clients_;
    } else {
        --ungreeted_;
        if (it != addresses_.end()) --it->second.ungreeted;
    }
    if (it != addresses_.end() && --it->second.connections == 0) addresses_.erase(it);
}

ConnectionLimits::Ticket& ConnectionLimits::Ticket::operator=(Ticket&& other) noexcept {
    if (this == &other) return *this;
    // Gives back the place held so far before taking over the other's.
    release();
    limits_ = std::exchange(other.limits_, nullptr);
    key_ = std::move(other.key_);
    greeted_ = other.greeted_;
    return *this;
}

bool ConnectionLimits::Ticket::greet() {
    // Greeting twice must not count the client twice.
    if (limits_ == nullptr || greeted_) return true;
    return limits_->greet(*this);
}

void ConnectionLimits::Ticket::release() {
    if (limits_ == nullptr) return;
    limits_->release(*this);
    // Makes a second release, or the destructor after one, do nothing.
    limits_ = nullptr;
}

}  // namespace trelline::server
