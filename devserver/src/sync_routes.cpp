// Sync push and pull, and the operations the server adds itself when a
// saved page arrives (its archived content's status and size).
#include "bodies.h"
#include "calyra_core/json/writer.h"
#include "saved_page_archive.h"
#include "service.h"

namespace devserver {
namespace {

namespace json = calyra_core::json;
using calyra_sync::EntityType;
using calyra_sync::OpKind;
using calyra_sync::SyncOperation;

// The limits the client batches by.
constexpr std::size_t kMaxBatchOps = 200;
// Comes to 8388608, the number push() spells out in its 413 text; that text and the one naming 200
// operations do not follow these constants by themselves.
constexpr std::size_t kMaxBatchBytes = 8 * 1024 * 1024;

// The index is the operation's position in the request as sent, not among the accepted ones, so
// the client can match each refusal to what it pushed.
struct Rejection {
  std::size_t index;
  std::string entity_uuid;
  std::string error;
};

}  // namespace

// Returns the first reason that applies, or none when the operation may be stored. The caller
// supplies the size, which push() takes from the serialized operation. Only updates need a field;
// other kinds pass without one.
std::optional<std::string> refusal_of(const SyncOperation& op, std::size_t size) {
  if (op.entity_type == EntityType::Unknown) return "unknown entity_type";
  if (op.entity_uuid.empty()) return "missing entity_uuid";
  if (op.timestamp.empty()) return "missing timestamp";
  if (op.operation == OpKind::Update && !op.field) return "update without field";
  if (size >= kMaxBatchBytes) return "op exceeds the server's size limit";
  return std::nullopt;
}

namespace {

// Writes into an object the caller has already opened. Without a quota the quota_bytes key is left
// out altogether rather than written as zero.
void write_usage(json::Writer& out, std::uint64_t usage, std::optional<std::uint64_t> quota) {
  out.key("usage_bytes").unsigned_integer(usage);
  if (quota) out.key("quota_bytes").unsigned_integer(*quota);
}

// An unknown user gets the same 403 as an unverified one. The empty Answer only signals success,
// and callers drop it through TRY.
Reply require_verified(Service& s, const std::string& user_id) {
  LET(user, s.store().user_by_id(user_id));
  if (!user || !user->email_verified) {
    return std::unexpected(coded_error(403, "verify your email address to sync", "email_unverified"));
  }
  return Answer{};
}

// A missing value, a value that is not an object and a member that is not a string all give "", so
// odd page data still yields an archive instead of an error.
std::string text_member(const std::optional<nlohmann::json>& value, const char* key) {
  if (!value || !value->is_object()) return "";
  const auto it = value->find(key);
  return it != value->end() && it->is_string() ? it->get<std::string>() : "";
}

// Archives each new saved page and announces its content as two updates of
// device "server".
StoreResult<void> archive_new_pages(Service& s, const std::string& user_id, const std::vector<SyncOperation>& ops) {
  std::vector<SyncOperation> announced;
  for (const SyncOperation& op : ops) {
    if (op.entity_type != EntityType::SavedPage || op.operation != OpKind::Create) continue;
    const std::string archive = placeholder_archive(text_member(op.value, "title"), text_member(op.value, "url"));
    // The content is stored before anything is announced, so the "available" update is not
    // recorded ahead of the bytes it speaks of. If a store call fails, the function returns with
    // none of the pages announced.
    TRY(s.store().put_page_content(user_id, op.entity_uuid, archive));
    SyncOperation update{std::nullopt, std::string(kServerDevice), EntityType::SavedPage, op.entity_uuid,
                         OpKind::Update, "content_status", nlohmann::json("available"), ""};
    // push_back copies, so the same object can be changed into the second update. A page with a
    // 5000-byte archive yields content_status "available" and then content_size_bytes 5000.
    announced.push_back(update);
    update.field = "content_size_bytes";
    update.value = nlohmann::json(static_cast<std::int64_t>(archive.size()));
    announced.push_back(update);
  }
  if (announced.empty()) return {};
  TRY(s.record_server_ops(user_id, std::move(announced)));
  return {};
}

// Parses the body, checks the user, then sorts the operations into accepted and rejected before
// storing any. A single bad operation is reported in the answer and the rest go through, whereas
// too many operations, too many bytes or a full quota refuse the whole batch.
Reply push(Service& s, Call& call) {
  LET(request, read_push_request(call.http.body));
  TRY(require_verified(s, call.user_id));
  if (request.operations.size() > kMaxBatchOps) {
    return std::unexpected(error_answer(413, "a batch holds at most 200 operations"));
  }
  std::vector<SyncOperation> accepted;
  std::vector<Rejection> rejected;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < request.operations.size(); ++i) {
    SyncOperation op = request.operations[i];
    // The sender's sequence number is dropped and its device id replaced by the request's, so one
    // batch cannot speak for several devices. This comes before to_json so that the measured size
    // is that of the operation as it is handed to the store.
    op.seq.reset();
    op.device_id = request.device_id;
    const std::size_t size = calyra_sync::to_json(op).size();
    // Counts refused operations too, since the batch limit is on what was sent.
    bytes += size;
    if (auto why = refusal_of(op, size)) {
      rejected.push_back(Rejection{i, op.entity_uuid, *why});
    } else {
      accepted.push_back(std::move(op));
    }
  }
  if (bytes > kMaxBatchBytes) return std::unexpected(error_answer(413, "a batch holds at most 8388608 bytes"));

  // Read once, so the limit append() applies and the one reported to the client agree even if the
  // switch changes during the request.
  const auto quota = s.switches().quota();
  LET(outcome, s.store().append(call.user_id, accepted, quota));
  // Returning here keeps the steps below, such as archiving pages, from running for operations
  // that were not stored.
  if (!outcome.stored) {
    json::Writer out;
    out.begin_object().member("error", "storage quota exceeded").member("code", "storage_quota_exceeded");
    write_usage(out, outcome.usage_bytes, quota);
    out.end_object();
    return std::unexpected(Answer(507, out.take()));
  }
  TRY(s.store().touch_device(call.user_id, DeviceSeen{request.device_id, {}, {}, {}}));
  TRY(archive_new_pages(s, call.user_id, accepted));
  TRY(after_push(s, call.user_id, accepted));
  // Read after archive_new_pages and after_push, so that the numbers can reflect what those steps
  // recorded as well as the client's own operations.
  LET(latest, s.store().latest_seq(call.user_id));
  LET(usage, s.store().usage(call.user_id));

  json::Writer out;
  out.begin_object().key("latest_seq").integer(latest).key("rejected").begin_array();
  for (const Rejection& r : rejected) {
    out.begin_object()
        .key("index").unsigned_integer(r.index)
        .member("entity_uuid", r.entity_uuid)
        .member("error", r.error)
        .end_object();
  }
  out.end_array();
  write_usage(out, usage, quota);
  out.end_object();
  return json_answer(out.take());
}

Reply pull(Service& s, Call& call) {
  LET(request, read_pull_request(call.http.body));
  TRY(require_verified(s, call.user_id));
  TRY(s.store().touch_device(call.user_id, DeviceSeen{request.device_id, request.device_name, request.platform,
                                                      request.client_version}));
  // Read before the page: an operation pushed in between then lies above
  // this number, so an empty page never claims to reach past an operation
  // it did not carry (the client moves its cursor to latest_seq).
  LET(current, s.store().latest_seq(call.user_id));
  LET(ops, s.store().operations_after(call.user_id, request.last_seq, s.options().pull_page_size));
  // A page that carries operations reports the last one's number, not the newest in the store. If
  // the store is at 950 and the page ends at 500, the client gets 500 and its next pull goes on
  // from there; reporting 950 would make it skip 501 to 950.
  const std::int64_t latest = ops.empty() ? current : *ops.back().seq;
  LET(usage, s.store().usage(call.user_id));

  json::Writer out;
  out.begin_object().key("operations").begin_array();
  for (const SyncOperation& op : ops) calyra_sync::write_operation(out, op);
  out.end_array().key("latest_seq").integer(latest);
  write_usage(out, usage, s.switches().quota());
  out.end_object();
  return json_answer(out.take());
}

}  // namespace

// Both handlers work on call.user_id, which is why both routes ask for Access::User.
void add_sync_routes(Router& router, Service& s) {
  router.add("POST", "/api/sync/push", Access::User, bound(s, push));
  router.add("POST", "/api/sync/pull", Access::User, bound(s, pull));
}

}  // namespace devserver
