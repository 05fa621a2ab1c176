/*
 * Checks that a Reply hands its sink one answer, whichever copy, call or thread comes first, and
 * that dropping it unanswered delivers an error instead.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "shell/host.h"

namespace lk::shell {
namespace {

struct Answers {
  std::vector<Result<std::string>> got;
  // The sink keeps a pointer to this object, so Answers has to outlive the Reply.
  Reply::Sink sink() {
    return [this](Result<std::string> answer) { got.push_back(std::move(answer)); };
  }
};

TEST(Reply, AnswersOnceAndIgnoresLaterCalls) {
  Answers answers;
  {
    // The inner scope destroys both copies before the count, so a second answer sent on
    // destruction would show up.
    Reply reply(answers.sink());
    Reply copy = reply;
    EXPECT_FALSE(reply.answered());
    reply.resolve("{\"a\":1}");
    copy.reject("too late");
    reply.resolve("2");
    EXPECT_TRUE(copy.answered());
  }
  ASSERT_EQ(answers.got.size(), 1U);
  ASSERT_TRUE(answers.got[0]);
  EXPECT_EQ(*answers.got[0], "{\"a\":1}");
}

TEST(Reply, DroppedWithoutAnswerRejectsTheCall) {
  Answers answers;
  { Reply reply(answers.sink()); }
  ASSERT_EQ(answers.got.size(), 1U);
  ASSERT_FALSE(answers.got[0]);
  EXPECT_EQ(answers.got[0].error().message(), "command was dropped without an answer");
}

TEST(Reply, RejectionCarriesTheTopMessage) {
  Answers answers;
  // The sink gets the outer error's message; its cause, "write failed", is not part of it.
  Reply(answers.sink())(Error("disk full", Error("write failed")));
  ASSERT_EQ(answers.got.size(), 1U);
  EXPECT_EQ(answers.got[0].error().message(), "disk full");
}

TEST(Reply, RacingThreadsAnswerExactlyOnce) {
  std::atomic<int> calls{0};
  {
    Reply reply([&](Result<std::string>) { ++calls; });
    std::vector<std::thread> threads;
    // Each thread owns a copy of the Reply, and all eight compete for the same single answer.
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([reply] { reply.resolve("null"); });
    for (std::thread& thread : threads)
      thread.join();
  }
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
}  // namespace lk::shell
