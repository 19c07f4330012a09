// The command worker: calls run off the caller's thread, one at a time and
// in the order they came, asynchronous ones started in their turn; stopping
// lets the running call finish and releases the rest.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_lib/surface/command_worker.h"
#include "support/surface_driver.h"

namespace app_lib::surface::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct Received {
  std::string label;
  bool ok = false;
  json value;
  std::thread::id thread;
};

// Every answer, in the order they came, with the thread that gave it.
class Answers {
 public:
  Reply reply(std::string label) {
    return Reply([this, label = std::move(label)](bool ok, std::string text) {
      std::lock_guard lock(mutex_);
      received_.push_back({label, ok, json::parse(text), std::this_thread::get_id()});
      arrived_.notify_all();
    });
  }
  // The answers once there are `count` of them; fails the test at the deadline.
  std::vector<Received> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(arrived_.wait_for(lock, 10s, [&] { return received_.size() >= count; }))
        << received_.size() << " of " << count << " answers";
    return received_;
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Received> received_;
};

class CommandWorkerTest : public SurfaceTest {
 protected:
  bool submit(CommandWorker& worker, std::string name, json payload, std::string label) {
    return worker.submit(Call{std::move(name), std::move(payload), answers.reply(std::move(label)), shared_app(), &state()});
  }

  // Answers must outlive the worker, whose stop may still answer.
  Answers answers;
};

TEST_F(CommandWorkerTest, ANameThatIsNoCommandIsReleasedAtOnceUnanswered) {
  CommandWorker worker;
  EXPECT_FALSE(submit(worker, "add_taskk", json::object(), "unknown"));
  EXPECT_TRUE(submit(worker, "current_auth", json::object(), "known"));
  const auto received = answers.wait_for(1);
  worker.stop();
  ASSERT_EQ(answers.count(), 1u);
  EXPECT_EQ(received[0].label, "known");
}

// Each listing sees exactly the tasks added before it, and every answer
// comes, in the order of the calls, from one thread that is not the
// caller's.
TEST_F(CommandWorkerTest, CallsRunOneAtATimeInTheOrderTheyCameOnAThreadOfTheirOwn) {
  open_user_database();
  const auto list_id = ok("add_task_list", {{"name", "Work"}});
  CommandWorker worker;
  std::vector<std::string> sent;
  int added = 0;
  for (int i = 0; i < 60; ++i) {
    if (i % 10 == 9) {
      sent.push_back("list after " + std::to_string(added));
      ASSERT_TRUE(submit(worker, "list_tasks", {{"listId", list_id}}, sent.back()));
    } else {
      sent.push_back("add " + std::to_string(++added));
      ASSERT_TRUE(submit(worker, "add_task", {{"listId", list_id}, {"title", sent.back()}}, sent.back()));
    }
  }
  const auto received = answers.wait_for(sent.size());
  ASSERT_EQ(received.size(), sent.size());
  for (std::size_t i = 0; i < received.size(); ++i) {
    SCOPED_TRACE(sent[i]);
    EXPECT_EQ(received[i].label, sent[i]);
    ASSERT_TRUE(received[i].ok) << received[i].value.dump();
    EXPECT_NE(received[i].thread, std::this_thread::get_id());
    EXPECT_EQ(received[i].thread, received[0].thread);
    if (!sent[i].starts_with("list")) continue;
    EXPECT_EQ(received[i].value.size(), static_cast<std::size_t>(std::stoi(sent[i].substr(11))));
  }
}

// While a body waits for the database, the caller goes on submitting, and
// an asynchronous command made after it is not started before it.
TEST_F(CommandWorkerTest, TheCallerNeverWaitsForABodyAndALaterTaskWaitsItsTurn) {
  open_user_database();
  const auto list_id = ok("add_task_list", {{"name", "Work"}});
  CommandWorker worker;
  {
    auto held = state().db->lock();
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(submit(worker, "list_tasks", {{"listId", list_id}}, "list"));
    ASSERT_TRUE(submit(worker, "current_auth", json::object(), "auth"));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(answers.count(), 0u) << "a call was answered while the one before it waited for the database";
  }
  const auto received = answers.wait_for(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].label, "list");
  EXPECT_EQ(received[0].value, json::array());
  EXPECT_EQ(received[1].label, "auth");
  EXPECT_EQ(received[1].value, nullptr);
}

TEST_F(CommandWorkerTest, StoppingLetsTheRunningCallFinishAndReleasesTheRest) {
  open_user_database();
  const auto list_id = ok("add_task_list", {{"name", "Work"}});
  CommandWorker worker;
  // The first call's answer holds the worker until the test lets it go.
  std::promise<void> begun, go_on;
  bool running_ok = false;
  Reply held([&](bool ok, std::string) {
    running_ok = ok;
    begun.set_value();
    go_on.get_future().wait();
  });
  ASSERT_TRUE(worker.submit(Call{"add_task", json{{"listId", list_id}, {"title", "running"}}, std::move(held),
                                 shared_app(), &state()}));
  ASSERT_TRUE(submit(worker, "add_task", {{"listId", list_id}, {"title", "queued"}}, "queued"));
  begun.get_future().wait();
  auto stopped = std::async(std::launch::async, [&] { worker.stop(); });
  EXPECT_EQ(stopped.wait_for(200ms), std::future_status::timeout) << "stop did not wait for the running call";
  go_on.set_value();
  stopped.get();
  EXPECT_TRUE(running_ok);
  EXPECT_TRUE(submit(worker, "add_task", {{"listId", list_id}, {"title", "late"}}, "late"));
  EXPECT_FALSE(submit(worker, "add_taskk", json::object(), "unknown"));
  EXPECT_EQ(answers.count(), 0u);
  const auto listed = ok("list_tasks", {{"listId", list_id}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["title"], "running");
}

}  // namespace
}  // namespace app_lib::surface::testing
