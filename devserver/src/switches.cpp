/*
 * Keeps the dev server's adjustable behaviours, its request log and its outbox in memory, so that
 * one thread can change them while others read them. Each Switches method holds the one mutex for
 * its whole body and returns results by value, so a caller never keeps a reference into guarded
 * state. Status overrides and body cuts are stored by route and looked up first under the literal
 * path, then under its template. Reading leaves the state alone except for status overrides, which
 * can be used up as they are taken.
 */
#include "devserver/switches.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace devserver {

// The match is exact and case-sensitive: "good" gives Good, while "Good" or an empty text gives
// none, so the caller can tell an unknown name from a real mode.
std::optional<SignatureMode> signature_mode_from_text(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, SignatureMode>, 4> kModes{{
      {"good", SignatureMode::Good},
      {"bad", SignatureMode::Bad},
      {"absent", SignatureMode::Absent},
      {"other_nonce", SignatureMode::OtherNonce},
  }};
  for (const auto& [name, mode] : kModes) {
    if (name == text) return mode;
  }
  return std::nullopt;
}

void Switches::set_signature_mode(SignatureMode mode) {
  std::lock_guard lock(mutex_);
  signature_mode_ = mode;
}

SignatureMode Switches::signature_mode() const {
  std::lock_guard lock(mutex_);
  return signature_mode_;
}

void Switches::set_status(const std::string& route, StatusOverride override_status) {
  std::lock_guard lock(mutex_);
  statuses_[route] = std::move(override_status);
}

void Switches::clear_statuses() {
  std::lock_guard lock(mutex_);
  statuses_.clear();
}

// Finds and counts down under one lock, so two requests at once cannot both use up the last
// answer. With remaining at 2, the first take leaves 1, the second reaches 0 and erases the entry,
// and the third finds nothing. An override without a count stays until it is replaced or cleared.
// A hit on the literal route leaves the template's override and its count untouched.
std::optional<StatusOverride> Switches::take_status(const std::string& literal, const std::string& templ) {
  std::lock_guard lock(mutex_);
  for (const auto* key : {&literal, &templ}) {
    auto it = statuses_.find(*key);
    if (it == statuses_.end()) continue;
    // Copied first because the erase below invalidates the iterator; the copy carries the count as
    // it stood before this take.
    StatusOverride taken = it->second;
    if (it->second.remaining && --*it->second.remaining <= 0) statuses_.erase(it);
    return taken;
  }
  return std::nullopt;
}

void Switches::set_access_ttl_seconds(std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  access_ttl_seconds_ = seconds;
}

std::int64_t Switches::access_ttl_seconds() const {
  std::lock_guard lock(mutex_);
  return access_ttl_seconds_;
}

void Switches::set_access_request_limit(std::optional<int> requests) {
  std::lock_guard lock(mutex_);
  access_request_limit_ = requests;
}

std::optional<int> Switches::access_request_limit() const {
  std::lock_guard lock(mutex_);
  return access_request_limit_;
}

void Switches::set_rotate_refresh(bool on) {
  std::lock_guard lock(mutex_);
  rotate_refresh_ = on;
}

bool Switches::rotate_refresh() const {
  std::lock_guard lock(mutex_);
  return rotate_refresh_;
}

void Switches::set_quota(std::optional<std::uint64_t> bytes) {
  std::lock_guard lock(mutex_);
  quota_ = bytes;
}

std::optional<std::uint64_t> Switches::quota() const {
  std::lock_guard lock(mutex_);
  return quota_;
}

// No cut means remove the route's cut; erasing a route that has none does nothing.
void Switches::set_body_cut(const std::string& route, std::optional<BodyCut> cut) {
  std::lock_guard lock(mutex_);
  if (cut) {
    cuts_[route] = *cut;
  } else {
    cuts_.erase(route);
  }
}

// Same lookup order as take_status, but nothing is used up: a cut applies to each matching request
// until set_body_cut removes it.
std::optional<BodyCut> Switches::body_cut(const std::string& literal, const std::string& templ) const {
  std::lock_guard lock(mutex_);
  for (const auto* route : {&literal, &templ}) {
    if (auto found = cuts_.find(*route); found != cuts_.end()) return found->second;
  }
  return std::nullopt;
}

void Switches::log_request(LoggedRequest entry) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(entry));
}

// A copy in order of arrival; requests logged afterwards do not show up in it.
std::vector<LoggedRequest> Switches::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void Switches::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void Switches::add_mail(OutboxMail mail) {
  std::lock_guard lock(mutex_);
  outbox_.push_back(std::move(mail));
}

std::vector<OutboxMail> Switches::outbox() const {
  std::lock_guard lock(mutex_);
  return outbox_;
}

namespace {

// E-mail addresses compare as the users table does (NOCASE: ASCII letters).
std::string folded(std::string email) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::ranges::transform(email, email.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return email;
}

}  // namespace

// Insert, erase and lookup all fold the address first, so a right granted to "Ann" is found and
// revoked under "ANN" too. The three must keep folding alike.
void Switches::set_admin(const std::string& email, bool admin) {
  std::lock_guard lock(mutex_);
  if (admin) admins_.insert(folded(email));
  else admins_.erase(folded(email));
}

bool Switches::is_admin(const std::string& email) const {
  std::lock_guard lock(mutex_);
  return admins_.contains(folded(email));
}

void Switches::set_sentry_answer(std::optional<std::string> json) {
  std::lock_guard lock(mutex_);
  sentry_answer_ = std::move(json);
}

std::optional<std::string> Switches::sentry_answer() const {
  std::lock_guard lock(mutex_);
  return sentry_answer_;
}

}  // namespace devserver
