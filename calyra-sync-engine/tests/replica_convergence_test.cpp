// Devices that received the same operations hold the same synced data,
// whatever order they received them in.
//
// Each history starts from one shared state and lets two or three devices
// edit it while apart: creates, field updates, reorders, completions with
// their cascades, archives,
// moves (tasks with their subtasks, into other lists, sections and under
// other tasks), deletes on every device, and links made and removed, over
// tasks, lists,
// sections, note pages and blocks, tags with page and entity tags, projects
// with items and links, calendars with events, reading lists with saved
// pages, note databases (tables, fields, rows, views) and the mail store
// (accounts, folders, messages, attachments, drafts). Every device applies its own edits and the others' through the
// apply entry and records each in its history as the pull does, in a random
// interleaving that keeps each device's own order; two such deliveries run
// per history, and a late device receives everything in the server's order,
// as a new device signing in would. Every synced column of every row, live
// or deleted, is compared by uuid, foreign keys read as the uuid they name
// (local ids and the local creation time aside).
//
// A failure prints its seed and the smallest history it shrinks to.
// The histories run on every core the process may use.
// QIRO_CONVERGENCE_HISTORIES runs more histories (2,000 by default),
// QIRO_CONVERGENCE_SEED starts from another seed.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calyra_core/db.h"
#include "calyra_core/history.h"
#include "calyra_core/sql_conn.h"
#include "calyra_sync_engine/dispatcher.h"

namespace calyra_sync_engine {
namespace {

using calyra_core::sql::Connection;

struct Operation {
  std::string type, uuid, op;
  std::optional<std::string> field, value;
  std::string ts;
  int device = 0;
};

std::string describe(const Operation& o) {
  std::string s = "d" + std::to_string(o.device) + " " + o.ts + " " + o.type + " " + o.uuid + " " + o.op;
  if (o.field) s += " " + *o.field;
  if (o.value) s += " " + *o.value;
  return s;
}

constexpr const char* kBaseTs = "2024-06-01 08:00:00.000";

// The shared state every history starts from.
std::vector<Operation> base_operations() {
  std::vector<Operation> ops;
  auto add = [&](const char* type, const char* uuid, std::string value) {
    ops.push_back({type, uuid, "create", std::nullopt, std::move(value), kBaseTs, -1});
  };
  add("list", "L1", R"({"name":"One"})");
  add("list", "L2", R"({"name":"Two"})");
  add("list", "L3", R"({"name":"Three","parent_uuid":"L1"})");
  add("section", "S1", R"({"list_uuid":"L1","name":"s1"})");
  add("section", "S2", R"({"list_uuid":"L1","name":"s2"})");
  add("section", "S3", R"({"list_uuid":"L2","name":"s3"})");
  add("task", "T1", R"({"title":"t1","list_uuid":"L1","section_uuid":"S1"})");
  add("task", "T2", R"({"title":"t2","list_uuid":"L1"})");
  add("task", "T3", R"({"title":"t3","list_uuid":"L1","parent_uuid":"T1"})");
  add("task", "T4", R"({"title":"t4","list_uuid":"L2"})");
  add("task", "T5", R"({"title":"t5","list_uuid":"L1","parent_uuid":"T3"})");
  add("note_page", "P1", R"({"title":"p1"})");
  add("note_page", "P2", R"({"title":"p2"})");
  add("note_page", "P3", R"({"title":"p3","parent_uuid":"P1"})");
  add("note_block", "B1", R"({"page_uuid":"P1","plain_text":"b1"})");
  add("note_block", "B2", R"({"page_uuid":"P1","plain_text":"b2"})");
  add("note_block", "B3", R"({"page_uuid":"P3","plain_text":"b3"})");
  add("note_tag", "G1", R"({"name":"g1"})");
  add("note_tag", "G2", R"({"name":"g2"})");
  add("note_page_tag", "PG1", R"({"page_uuid":"P1","tag_uuid":"G1"})");
  add("entity_tag", "EG1", R"({"entity_kind":"task","entity_uuid":"T1","tag_uuid":"G1"})");
  add("project", "PR", R"({"name":"pr"})");
  add("project_item", "I1", R"({"project_uuid":"PR","name":"i1"})");
  add("project_item", "I2", R"({"project_uuid":"PR","name":"i2"})");
  add("project_item", "I3", R"({"project_uuid":"PR","name":"i3","parent_uuid":"I1"})");
  add("project_link", "K1", R"({"pred_uuid":"I1","succ_uuid":"I2"})");
  add("calendar", "C1", R"({"name":"c1"})");
  add("calendar", "C2", R"({"name":"c2"})");
  add("event", "E1", R"({"calendar_uuid":"C1","title":"e1","start_at":"2024-07-01"})");
  add("event", "E2", R"({"calendar_uuid":"C2","title":"e2","start_at":"2024-07-02"})");
  add("reading_list", "R1", R"({"name":"r1"})");
  add("reading_list", "R2", R"({"name":"r2"})");
  add("saved_page", "SP1", R"({"reading_list_uuid":"R1","url":"https://a.example/","title":"sp1"})");
  add("saved_page", "SP2", R"({"reading_list_uuid":"R2","url":"https://b.example/","title":"sp2"})");
  add("note_db_table", "DT1", R"({"page_uuid":"P1","name":"dt1","position":1000})");
  add("note_db_table", "DT2", R"({"page_uuid":"P3","name":"dt2","position":1000})");
  add("note_db_field", "DF1", R"({"table_uuid":"DT1","name":"df1","field_type":"text"})");
  add("note_db_row", "DR1", R"({"table_uuid":"DT1","data":"{}"})");
  add("note_db_row", "DR2", R"({"table_uuid":"DT2","data":"{}"})");
  add("note_db_view", "DV1", R"({"page_uuid":"P1","name":"dv1"})");
  add("email_account", "EA1", R"({"provider":"gmail","email_address":"a@x","display_name":"a"})");
  add("email_folder", "EF1", R"({"account_uuid":"EA1","name":"Inbox","kind":"inbox"})");
  add("email_folder", "EF2", R"({"account_uuid":"EA1","name":"Archive"})");
  add("email_message", "EM1", R"({"account_uuid":"EA1","folder_uuid":"EF1","provider_message_id":"m1"})");
  add("email_message", "EM2", R"({"account_uuid":"EA1","folder_uuid":"EF2","provider_message_id":"m2"})");
  add("email_attachment", "EAT1", R"({"message_uuid":"EM1","filename":"a.pdf"})");
  add("email_draft", "ED1", R"({"account_uuid":"EA1","subject":"re"})");
  return ops;
}

// What each device knows of while it edits apart from the others.
struct Known {
  std::vector<std::string> lists{"L1", "L2", "L3"}, sections{"S1", "S2", "S3"}, tasks{"T1", "T2", "T3", "T4", "T5"},
      pages{"P1", "P2", "P3"}, blocks{"B1", "B2", "B3"}, page_tags{"PG1"}, entity_tags{"EG1"},
      items{"I1", "I2", "I3"}, links{"K1"}, calendars{"C1", "C2"}, events{"E1", "E2"}, reading_lists{"R1", "R2"},
      saved_pages{"SP1", "SP2"}, db_tables{"DT1", "DT2"}, db_fields{"DF1"}, db_rows{"DR1", "DR2"}, db_views{"DV1"},
      folders{"EF1", "EF2"}, messages{"EM1", "EM2"}, attachments{"EAT1"}, drafts{"ED1"};
};

class HistoryMaker {
 public:
  explicit HistoryMaker(std::uint32_t seed) : rng_(seed) {}

  // Each device's edits, each device's in its own time order.
  std::vector<Operation> make(int devices) {
    std::vector<Operation> all;
    std::vector<int> used_ms;
    for (int d = 0; d < devices; ++d) {
      Known known;
      const int count = 1 + pick(6);
      std::vector<int> times;
      while (static_cast<int>(times.size()) < count) {
        const int ms = pick(60000);
        if (std::find(used_ms.begin(), used_ms.end(), ms) != used_ms.end()) continue;
        used_ms.push_back(ms);
        times.push_back(ms);
      }
      std::sort(times.begin(), times.end());
      for (int ms : times) {
        Operation o = edit(known, d);
        if (o.op == "delete") forget(known, o.uuid);
        char buf[32];
        std::snprintf(buf, sizeof buf, "2024-06-01 12:00:%02d.%03d", ms / 1000, ms % 1000);
        o.ts = buf;
        o.device = d;
        all.push_back(std::move(o));
      }
    }
    return all;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // A device names no row it deleted itself in its later edits, as its
  // interface would not offer it (one row of each kind is always kept).
  static void forget(Known& k, const std::string& uuid) {
    for (auto* rows : {&k.lists, &k.sections, &k.tasks, &k.pages, &k.blocks, &k.page_tags, &k.entity_tags, &k.items,
                       &k.links, &k.calendars, &k.events, &k.reading_lists, &k.saved_pages, &k.db_tables,
                       &k.db_fields, &k.db_rows, &k.db_views, &k.folders, &k.messages, &k.attachments, &k.drafts}) {
      if (rows->size() > 1) rows->erase(std::remove(rows->begin(), rows->end(), uuid), rows->end());
    }
  }
  const std::string& any(const std::vector<std::string>& v) { return v[pick(static_cast<int>(v.size()))]; }
  std::string word() { return "w" + std::to_string(pick(1000)); }
  std::string quoted(const std::string& s) { return "\"" + s + "\""; }
  std::string fresh(int device, const char* prefix) {
    return std::string(prefix) + std::to_string(device) + "-" + std::to_string(++serial_) + "-" +
           std::to_string(pick(100000));
  }
  std::string position() { return std::to_string(1000 * (1 + pick(8))); }
  std::string date() { return "2024-07-" + std::to_string(10 + pick(18)); }

  static Operation update(const char* type, const std::string& uuid, const char* field, std::string value) {
    return {type, uuid, "update", std::string(field), std::move(value), "", 0};
  }
  static Operation create(const char* type, const std::string& uuid, std::string value) {
    return {type, uuid, "create", std::nullopt, std::move(value), "", 0};
  }
  static Operation remove(const char* type, const std::string& uuid) {
    return {type, uuid, "delete", std::nullopt, std::nullopt, "", 0};
  }

  Operation edit(Known& k, int device) {
    switch (pick(11)) {
      case 9:
        return note_db_edit(k, device);
      case 10:
        return mail_edit(k, device);
      case 0:
      case 1:
      case 2:
        return task_edit(k, device);
      case 3:
        return list_edit(k, device);
      case 4:
        return note_edit(k, device);
      case 5:
        return tag_edit(k, device);
      case 6:
        return calendar_edit(k, device);
      case 7:
        return reading_edit(k, device);
      default:
        return project_edit(k, device);
    }
  }

  Operation task_edit(Known& k, int device) {
    const std::string& t = any(k.tasks);
    switch (pick(17)) {
      case 0:
        return update("task", t, "title", quoted(word()));
      case 1:
        return update("task", t, "due_date", quoted(date()));
      case 2:
        return update("task", t, "notes", quoted(word()));
      case 3:
        return update("task", t, "completed", pick(2) ? "true" : "false");
      case 4:
        return update("task", t, "completed_at", quoted("2024-06-0" + std::to_string(1 + pick(9))));
      case 5:
        return update("task", t, "position", position());
      case 6: {
        const std::string parent = pick(3) ? quoted(any(k.tasks)) : "null";
        return update("task", t, "move_into", R"({"parent_uuid":)" + parent + R"(,"position":)" + position() + "}");
      }
      case 7:
        return update("task", t, "move", R"({"list_uuid":")" + any(k.lists) + R"(","position":)" + position() + "}");
      case 8: {
        const std::string section = pick(3) ? quoted(any(k.sections)) : "null";
        return update("task", t, "section_move",
                      R"({"section_uuid":)" + section + R"(,"position":)" + position() + "}");
      }
      case 9:
        return update("task", t, "title", quoted(word()));
      case 10:
        return remove("task", t);
      case 11:
        return update("task", t, "recurrence", pick(2) ? quoted("FREQ=DAILY") : "null");
      // Completions and archives as the task mutations send them: the
      // cascade's value names the date the task took, an archive the time
      // to the second.
      case 14:
        return update("task", t, "complete_cascade",
                      pick(2) ? R"({"completed":true,"completed_at":")" + date() + R"("})"
                              : R"({"completed":false,"completed_at":null})");
      case 15:
        return update("task", t, "archived_at",
                      pick(2) ? quoted(date() + " 12:00:0" + std::to_string(pick(10))) : "null");
      case 16:
        return update("task", t, "complete_recurring", R"({"completed_at":")" + date() + R"("})");
      default: {
        const std::string uuid = fresh(device, "t");
        const std::string parent = pick(2) ? R"(,"parent_uuid":")" + any(k.tasks) + "\"" : "";
        k.tasks.push_back(uuid);
        return create("task", uuid,
                      R"({"title":"new","position":)" + position() + R"(,"list_uuid":")" + any(k.lists) + "\"" +
                          parent + "}");
      }
    }
  }

  Operation list_edit(Known& k, int device) {
    switch (pick(7)) {
      case 0:
        return update("list", any(k.lists), "name", quoted(word()));
      case 1:
        return update("list", any(k.lists), "position", position());
      case 2:
        return update("section", any(k.sections), "name", quoted(word()));
      case 3:
        return update("section", any(k.sections), "position", position());
      case 4:
        return remove("section", any(k.sections));
      case 5:
        return remove("list", any(k.lists));
      default: {
        const std::string uuid = fresh(device, "s");
        k.sections.push_back(uuid);
        return create("section", uuid,
                      R"({"name":"new","position":)" + position() + R"(,"list_uuid":")" + any(k.lists) + "\"}");
      }
    }
  }

  Operation note_edit(Known& k, int device) {
    switch (pick(10)) {
      case 0:
        return update("note_page", any(k.pages), "title", quoted(word()));
      case 1:
        return update("note_page", any(k.pages), "icon", quoted(word()));
      case 2:
        return update("note_page", any(k.pages), "position", position());
      case 3:
        return update("note_page", any(k.pages), "parent_uuid", pick(3) ? quoted(any(k.pages)) : "null");
      case 4:
        return remove("note_page", any(k.pages));
      case 5:
        return update("note_block", any(k.blocks), "plain_text", quoted(word()));
      case 6:
        return update("note_block", any(k.blocks), "position", position());
      case 7:
        return remove("note_block", any(k.blocks));
      case 8: {
        const std::string uuid = fresh(device, "b");
        k.blocks.push_back(uuid);
        return create("note_block", uuid,
                      R"({"plain_text":"new","position":)" + position() + R"(,"page_uuid":")" + any(k.pages) + "\"}");
      }
      default: {
        const std::string uuid = fresh(device, "p");
        const std::string parent = pick(2) ? R"(,"parent_uuid":")" + any(k.pages) + "\"" : "";
        k.pages.push_back(uuid);
        return create("note_page", uuid, R"({"title":"new","position":)" + position() + parent + "}");
      }
    }
  }

  Operation tag_edit(Known& k, int device) {
    static const std::vector<std::string> tags{"G1", "G2"};
    switch (pick(5)) {
      case 0: {
        const std::string uuid = fresh(device, "pg");
        k.page_tags.push_back(uuid);
        return create("note_page_tag", uuid,
                      R"({"page_uuid":")" + any(k.pages) + R"(","tag_uuid":")" + any(tags) + "\"}");
      }
      case 1:
        return pick(2) ? remove("note_page_tag", any(k.page_tags)) : remove("entity_tag", any(k.entity_tags));
      case 2: {
        const std::string uuid = fresh(device, "eg");
        k.entity_tags.push_back(uuid);
        return create("entity_tag", uuid,
                      R"({"entity_kind":"task","entity_uuid":")" + any(k.tasks) + R"(","tag_uuid":")" + any(tags) +
                          "\"}");
      }
      case 3:
        return update("note_tag", any(tags), "position", position());
      default:
        return update("note_tag", any(tags), "name", quoted(word()));
    }
  }

  Operation project_edit(Known& k, int device) {
    const std::string& i = any(k.items);
    switch (pick(11)) {
      case 0:
        return update("project_item", i, "name", quoted(word()));
      case 1:
        return update("project_item", i, "percent_complete", std::to_string(pick(101)));
      case 2:
        return update("project_item", i, "dates",
                      R"({"start_date":")" + date() + R"(","end_date":")" + date() + "\"}");
      case 3:
        return update("project_item", i, "progress", R"({"percent_complete":)" + std::to_string(pick(101)) + "}");
      case 4: {
        const std::string p = pick(3) ? quoted(any(k.items)) : "null";
        return update("project_item", i, "move", R"({"parent_uuid":)" + p + R"(,"position":)" + position() + "}");
      }
      case 5:
        return update("project_item", i, "position", position());
      case 6:
        return remove("project_item", i);
      case 7: {
        const std::string uuid = fresh(device, "k");
        k.links.push_back(uuid);
        return create("project_link", uuid, R"({"pred_uuid":")" + any(k.items) + R"(","succ_uuid":")" + i + "\"}");
      }
      case 8:
        return pick(2) ? update("project_item", i, "notes", quoted(word())) : remove("project_link", any(k.links));
      case 9:
        return update("project", "PR", "name", quoted(word()));
      default: {
        const std::string uuid = fresh(device, "i");
        const std::string parent = pick(2) ? R"(,"parent_uuid":")" + i + "\"" : "";
        k.items.push_back(uuid);
        return create("project_item", uuid, R"({"project_uuid":"PR","name":"new","position":)" + position() + parent + "}");
      }
    }
  }

  Operation calendar_edit(Known& k, int device) {
    const std::string& e = any(k.events);
    switch (pick(9)) {
      case 0:
        return update("calendar", any(k.calendars), "name", quoted(word()));
      case 1:
        return update("calendar", any(k.calendars), "color", quoted("#" + std::to_string(100000 + pick(900000))));
      case 2:
        return remove("calendar", any(k.calendars));
      case 3:
        return update("event", e, "title", quoted(word()));
      case 4:
        return update("event", e, pick(2) ? "start_at" : "end_at", quoted(date()));
      case 5:
        return update("event", e, "all_day", pick(2) ? "true" : "false");
      case 6:
        return update("event", e, "calendar_uuid", quoted(any(k.calendars)));
      case 7:
        return remove("event", e);
      default: {
        const std::string uuid = fresh(device, "e");
        k.events.push_back(uuid);
        return create("event", uuid,
                      R"({"title":"new","start_at":")" + date() + R"(","calendar_uuid":")" + any(k.calendars) + "\"}");
      }
    }
  }

  Operation reading_edit(Known& k, int device) {
    const std::string& p = any(k.saved_pages);
    switch (pick(9)) {
      case 0:
        return update("reading_list", any(k.reading_lists), "name", quoted(word()));
      case 1:
        return update("reading_list", any(k.reading_lists), "position", position());
      case 2:
        return remove("reading_list", any(k.reading_lists));
      case 3:
        return update("saved_page", p, "title", quoted(word()));
      case 4:
        return update("saved_page", p, "completed", pick(2) ? "true" : "false");
      case 5:
        return update("saved_page", p, "archived_at", pick(2) ? quoted(date()) : "null");
      case 6:
        return update("saved_page", p, "reading_list_uuid", quoted(any(k.reading_lists)));
      case 7:
        return remove("saved_page", p);
      default: {
        const std::string uuid = fresh(device, "sp");
        k.saved_pages.push_back(uuid);
        return create("saved_page", uuid,
                      R"({"url":"https://new.example/","title":"new","reading_list_uuid":")" + any(k.reading_lists) +
                          "\"}");
      }
    }
  }

  Operation note_db_edit(Known& k, int device) {
    switch (pick(12)) {
      case 0: {
        const char* keys[] = {R"("name":")", R"("position":)", R"("visible":)"};
        const int key = pick(3);
        const std::string value = key == 0 ? word() + "\"" : key == 1 ? position() : (pick(2) ? "true" : "false");
        return update("note_db_table", any(k.db_tables), "settings", "{" + std::string(keys[key]) + value + "}");
      }
      case 1:
        return update("note_db_field", any(k.db_fields), "settings",
                      pick(2) ? R"({"name":")" + word() + "\"}" : R"({"position":)" + position() + "}");
      case 2:
        return update("note_db_row", any(k.db_rows), "data", quoted(R"({\"DF1\":\")" + word() + R"(\"})"));
      case 3:
        return update("note_db_row", any(k.db_rows), "data", R"({"position":)" + position() + "}");
      case 4:
        return update("note_db_view", any(k.db_views), "settings",
                      pick(2) ? R"({"name":")" + word() + "\"}" : R"({"is_default":true})");
      case 5:
        return remove("note_db_table", any(k.db_tables));
      case 6:
        return remove("note_db_row", any(k.db_rows));
      case 7:
        return pick(2) ? remove("note_db_field", any(k.db_fields)) : remove("note_db_view", any(k.db_views));
      case 8: {
        const std::string uuid = fresh(device, "dr");
        k.db_rows.push_back(uuid);
        return create("note_db_row", uuid, R"({"data":"{}","table_uuid":")" + any(k.db_tables) + "\"}");
      }
      case 9: {
        const std::string uuid = fresh(device, "df");
        k.db_fields.push_back(uuid);
        return create("note_db_field", uuid, R"({"name":"new","table_uuid":")" + any(k.db_tables) + "\"}");
      }
      case 10: {
        const std::string uuid = fresh(device, "dv");
        k.db_views.push_back(uuid);
        return create("note_db_view", uuid, R"({"name":"new","page_uuid":")" + any(k.pages) + "\"}");
      }
      default: {
        const std::string uuid = fresh(device, "dt");
        k.db_tables.push_back(uuid);
        return create("note_db_table", uuid, R"({"name":"new","page_uuid":")" + any(k.pages) + "\"}");
      }
    }
  }

  Operation mail_edit(Known& k, int device) {
    const std::string& m = any(k.messages);
    switch (pick(14)) {
      case 0:
        return update("email_message", m, pick(2) ? "is_read" : "is_starred", pick(2) ? "true" : "false");
      case 1:
        return update("email_message", m, "snippet", quoted(word()));
      case 2:
        return update("email_message", m, "folder_uuid", quoted(any(k.folders)));
      case 3:
        return update("email_message", m, "body_state",
                      R"({"body_status":"ready","body_size_bytes":)" + std::to_string(pick(9999)) + "}");
      case 4:
        return remove("email_message", m);
      case 5:
        return pick(2) ? update("email_folder", any(k.folders), "name", quoted(word()))
                       : update("email_folder", any(k.folders), "position", position());
      case 6:
        return update("email_folder", any(k.folders), "counts",
                      R"({"unread_count":)" + std::to_string(pick(9)) + R"(,"total_count":9})");
      case 7:
        return remove("email_folder", any(k.folders));
      case 8:
        return pick(4) ? update("email_account", "EA1", "display_name", quoted(word())) : remove("email_account", "EA1");
      case 9:
        return update("email_draft", any(k.drafts), "content", R"({"subject":")" + word() + "\"}");
      case 10:
        return pick(2) ? update("email_draft", any(k.drafts), "send_state", R"({"status":"queued"})")
                       : remove("email_draft", any(k.drafts));
      case 11: {
        const std::string uuid = fresh(device, "em");
        k.messages.push_back(uuid);
        return create("email_message", uuid,
                      R"({"account_uuid":"EA1","provider_message_id":")" + uuid + R"(","folder_uuid":")" +
                          any(k.folders) + "\"}");
      }
      case 12: {
        const std::string uuid = fresh(device, "eat");
        k.attachments.push_back(uuid);
        return pick(2) ? create("email_attachment", uuid, R"({"filename":"f","message_uuid":")" + m + "\"}")
                       : remove("email_attachment", any(k.attachments));
      }
      default: {
        const std::string uuid = fresh(device, "ed");
        k.drafts.push_back(uuid);
        return create("email_draft", uuid, R"({"account_uuid":"EA1","subject":"new"})");
      }
    }
  }

  std::mt19937 rng_;
  int serial_ = 0;
};

// The tables compared, each with its columns read as synced data.
constexpr const char* kTables[] = {"lists",         "sections",      "tasks",          "note_pages",
                                   "note_blocks",   "note_tags",     "note_page_tags", "entity_tags",
                                   "projects",      "project_items", "project_links",  "calendars",
                                   "events",        "reading_lists", "saved_pages",   "note_db_tables",
                                   "note_db_fields", "note_db_rows", "note_db_views",  "email_accounts",
                                   "email_folders", "email_messages", "email_attachments", "email_drafts"};

// A migrated database with the shared state, as bytes that each replica
// opens a copy of.
class Template {
 public:
  Template() {
    auto opened = Connection::open_in_memory();
    EXPECT_TRUE(opened);
    auto conn = calyra_core::db::init(std::move(*opened));
    EXPECT_TRUE(conn) << (conn ? "" : conn.error().display());
    for (const Operation& o : base_operations()) {
      auto r = apply_incoming_op(*conn, o.type, o.uuid, o.op, o.field, o.value, o.ts);
      EXPECT_TRUE(r) << describe(o);
      calyra_core::SqlConnAdapter engine(*conn);
      (void)calyra_core::history::record_history(
          engine, {o.type, o.uuid, o.op, o.field, o.value, o.ts, "remote", std::nullopt, std::nullopt});
    }
    // Only the pages in use are copied for each replica.
    EXPECT_TRUE(conn->execute_batch("VACUUM"));
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(conn->handle(), "main", &size, 0);
    bytes_.assign(bytes, bytes + size);
    sqlite3_free(bytes);
    dump_sql_ = make_dump_sql(*conn);
  }

  Connection open() const {
    auto conn = Connection::open_in_memory();
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes_.size()));
    std::copy(bytes_.begin(), bytes_.end(), copy);
    sqlite3_deserialize(conn->handle(), "main", copy, static_cast<sqlite3_int64>(bytes_.size()),
                        static_cast<sqlite3_int64>(bytes_.size()),
                        SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    (void)conn->execute_batch("PRAGMA foreign_keys = ON");
    return std::move(*conn);
  }

  const std::string& dump_sql() const { return dump_sql_; }

 private:
  // A SELECT of every row of the tables by uuid: every column but the local
  // id and the local creation time, a foreign key read as the uuid it names.
  static std::string make_dump_sql(const Connection& conn) {
    std::string out;
    for (const char* table : kTables) {
      std::map<std::string, std::string> foreign;
      auto fks = conn.query_map(std::string("PRAGMA foreign_key_list(") + table + ")", {}, [](const auto& r) {
        return std::pair(r.template get<std::string>(3), r.template get<std::string>(2));
      });
      if (fks) {
        for (auto& [from, to] : *fks) foreign[from] = to;
      }
      auto columns = conn.query_map(std::string("PRAGMA table_info(") + table + ")", {},
                                    [](const auto& r) { return r.template get<std::string>(1); });
      // One JSON object a row: built in one buffer, where joining quoted
      // columns with || copied the growing line once per column. It keeps
      // NULL, numbers and texts apart as quote() did.
      std::string object;
      for (const std::string& c : columns.value()) {
        if (c == "id" || c == "created_at") continue;
        std::string read = "x." + c;
        if (auto f = foreign.find(c); f != foreign.end()) {
          read = "COALESCE((SELECT uuid FROM " + f->second + " WHERE id = x." + c + "), x." + c + ")";
          if (f->second == "lists") {
            read = "(CASE WHEN x." + c + " = 1 THEN 'inbox' ELSE " + read + " END)";
          }
        }
        object += (object.empty() ? "'" : ", '") + c + "', " + read;
      }
      const std::string select = std::string("SELECT '") + table + " ' || uuid || ' ' || json_object(" + object + ")";
      // One text for all tables, each table's lines and a line break (none
      // for an empty table): stepping through the rows one by one took most
      // of the dump's time, and a statement per table half of what was left.
      out += std::string(out.empty() ? "SELECT " : " || ") + "COALESCE((SELECT group_concat(line, char(10)) FROM (" +
             select + " AS line FROM " + table + " x" +
             " ORDER BY uuid)) || char(10), '')";
    }
    return out;
  }

  std::vector<unsigned char> bytes_;
  std::string dump_sql_;
};

const Template& shared_template() {
  static const Template t;
  return t;
}

// One device's database. Each history runs in a transaction that is rolled
// back after it, so that the schema is read and the statements compiled once
// per device rather than once per history.
class Replica {
 public:
  Replica() : conn_(shared_template().open()) {}

  void begin() {
    errors_.clear();
    EXPECT_TRUE(conn_.execute_batch("BEGIN"));
  }
  void roll_back() { EXPECT_TRUE(conn_.execute_batch("ROLLBACK")); }

  // One operation as the pull takes it: through the apply entry, then into
  // the history, dropped or not.
  void receive(const Operation& o, int self, std::int64_t seq) {
    auto r = apply_incoming_op(conn_, o.type, o.uuid, o.op, o.field, o.value, o.ts);
    if (!r) errors_ += describe(o) + ": " + r.error().display() + "\n";
    if (conn_.is_autocommit()) errors_ += describe(o) + ": ended the transaction\n";
    calyra_core::SqlConnAdapter engine(conn_);
    const bool own = o.device == self;
    (void)calyra_core::history::record_history(
        engine, {o.type, o.uuid, o.op, o.field, o.value, o.ts, own ? "local" : "remote",
                 std::optional<std::string_view>("d" + std::to_string(o.device)),
                 own ? std::nullopt : std::optional<std::int64_t>(seq)});
  }

  // Through the connection's statement cache: compiling the dump's
  // statements anew for every delivery took a fifth of the run.
  std::string dump() const {
    std::string out;
    auto stmt = conn_.prepare_cached(shared_template().dump_sql());
    if (!stmt) return "dump failed: " + stmt.error().display();
    auto more = (*stmt)->step();
    if (!more) return "dump failed: " + more.error().display();
    if (*more && !(*stmt)->row().is_null(0)) out = (*stmt)->row().get<std::string>(0);
    return out;
  }

  const std::string& errors() const { return errors_; }

 private:
  Connection conn_;
  std::string errors_;
};

// A random interleaving of every device's operations that keeps each
// device's own order.
std::vector<std::size_t> interleave(const std::vector<Operation>& ops, int devices, std::mt19937& rng) {
  std::vector<std::vector<std::size_t>> queues(devices);
  for (std::size_t i = 0; i < ops.size(); ++i) queues[ops[i].device].push_back(i);
  std::vector<std::size_t> next(devices, 0), out;
  while (out.size() < ops.size()) {
    const int d = std::uniform_int_distribution<int>(0, devices - 1)(rng);
    if (next[d] < queues[d].size()) out.push_back(queues[d][next[d]++]);
  }
  return out;
}

// The first difference between the replicas after delivering `ops`, or
// nothing when they all agree.
constexpr int kDeliveries = 2;
constexpr int kMaxDevices = 3;

// Each thread that runs histories has replicas of its own.
Replica& replica(std::size_t n) {
  thread_local std::vector<std::unique_ptr<Replica>> pool;
  while (pool.size() <= n) pool.push_back(std::make_unique<Replica>());
  return *pool[n];
}

std::optional<std::string> diverges(const std::vector<Operation>& ops, int devices, std::uint32_t seed) {
  std::mt19937 rng(seed);
  // The server keeps the order in which the pushes reached it.
  const std::vector<std::size_t> server = interleave(ops, devices, rng);
  Replica& late = replica(0);
  late.begin();
  for (std::size_t n = 0; n < server.size(); ++n) late.receive(ops[server[n]], -1, static_cast<std::int64_t>(n));
  const std::string expected = late.dump();
  const std::string late_errors = late.errors();
  late.roll_back();
  if (!late_errors.empty()) return "the late device failed operations:\n" + late_errors;
  // The orders of arrival, as the numbers of the history's lines.
  const auto order = [](const std::vector<std::size_t>& arrival) {
    std::string out;
    for (std::size_t i : arrival) out += " " + std::to_string(i);
    return out;
  };
  for (int round = 0; round < kDeliveries; ++round) {
    for (int d = 0; d < devices; ++d) {
      Replica& device = replica(1 + static_cast<std::size_t>(round * kMaxDevices + d));
      device.begin();
      const std::vector<std::size_t> arrival = interleave(ops, devices, rng);
      for (std::size_t i : arrival) device.receive(ops[i], d, static_cast<std::int64_t>(i));
      const std::string got = device.dump();
      const std::string errors = device.errors();
      device.roll_back();
      if (!errors.empty()) return "device " + std::to_string(d) + " failed operations:\n" + errors;
      if (got == expected) continue;
      std::istringstream a(expected), b(got);
      std::string la, lb;
      while (std::getline(a, la) && std::getline(b, lb) && la == lb) {
      }
      return "device " + std::to_string(d) + " (delivery " + std::to_string(round) + ", received" +
             order(arrival) + ") holds\n  " + lb + "\nwhere the late device (received" + order(server) +
             ") holds\n  " + la;
    }
  }
  return std::nullopt;
}

// Drops operations one at a time while the history still diverges.
std::vector<Operation> shrink(std::vector<Operation> ops, int devices, std::uint32_t seed) {
  for (std::size_t i = ops.size(); i-- > 0;) {
    std::vector<Operation> fewer = ops;
    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
    if (diverges(fewer, devices, seed)) ops = std::move(fewer);
  }
  return ops;
}

// Two devices for an even seed, three for an odd one.
int devices_of(std::uint32_t seed) { return 2 + static_cast<int>(seed % 2); }

std::uint32_t env_number(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

// The cores this process may run on (taskset and cgroups included).
unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// The histories are independent, so they run on every usable core; the
// failure reported is still the first seed that diverges, as a run on one
// core would find it: every history before it is run, none after it taken.
TEST(ReplicaConvergence, DevicesThatReceivedTheSameOperationsHoldTheSameData) {
  const std::uint32_t histories = env_number("QIRO_CONVERGENCE_HISTORIES", 2000);
  const std::uint32_t first_seed = env_number("QIRO_CONVERGENCE_SEED", 1);
  // SQLite counts its memory under one lock by default, which the threads
  // would queue on; it takes the setting only before its first use.
  (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)shared_template();
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::atomic<std::uint32_t> next{0}, first_failure{kNone};
  const auto work = [&] {
    for (std::uint32_t n; (n = next.fetch_add(1)) < histories && n < first_failure.load();) {
      const std::uint32_t seed = first_seed + n;
      if (!diverges(HistoryMaker(seed).make(devices_of(seed)), devices_of(seed), seed)) continue;
      for (std::uint32_t seen = first_failure.load(); n < seen && !first_failure.compare_exchange_weak(seen, n);) {
      }
    }
  };
  {
    std::vector<std::jthread> threads(std::min(usable_cores(), std::max<std::uint32_t>(histories, 1)));
    for (auto& t : threads) t = std::jthread(work);
  }
  if (first_failure.load() == kNone) return;
  const std::uint32_t seed = first_seed + first_failure.load();
  const int devices = devices_of(seed);
  const std::vector<Operation> smallest = shrink(HistoryMaker(seed).make(devices), devices, seed);
  std::string text;
  for (std::size_t i = 0; i < smallest.size(); ++i) text += "  " + std::to_string(i) + " " + describe(smallest[i]) + "\n";
  FAIL() << "seed " << seed << " (QIRO_CONVERGENCE_SEED=" << seed << " QIRO_CONVERGENCE_HISTORIES=1), "
         << "smallest history:\n"
         << text << *diverges(smallest, devices, seed);
}

TEST(ReplicaConvergence, TheSharedStateAppliesWithoutError) {
  const std::string dump = replica(0).dump();
  EXPECT_NE(dump.find("tasks T5"), std::string::npos) << dump;
  EXPECT_NE(dump.find("project_links K1"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("dump failed"), std::string::npos) << dump;
}

}  // namespace
}  // namespace calyra_sync_engine
