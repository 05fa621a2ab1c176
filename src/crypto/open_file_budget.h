// How many files the hashing threads of the whole process hold open at
// once. Each thread hashes many files side by side, and several threads run
// in one verification: without a common bound they would take every
// descriptor below a low limit, and a file that then finds none would count
// as unreadable, so an intact file would be downloaded again.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace lk::crypto {

class OpenFileBudget {
 public:
  // Room for `files` open files (at least one).
  explicit OpenFileBudget(std::size_t files);
  OpenFileBudget(const OpenFileBudget&) = delete;
  OpenFileBudget& operator=(const OpenFileBudget&) = delete;

  // The process's budget: half of its limit of open files at the first
  // call, the other half left to everything else (folder walks, the
  // network, the logs).
  static OpenFileBudget& of_process();

  // One file's room, given back when it is destroyed.
  class Slot {
   public:
    Slot(Slot&& other) noexcept : m_budget(std::exchange(other.m_budget, nullptr)) {}
    Slot& operator=(Slot&& other) noexcept;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot();

   private:
    friend class OpenFileBudget;
    explicit Slot(OpenFileBudget& budget) : m_budget(&budget) {}
    OpenFileBudget* m_budget;
  };

  // Room for one more file now, or none.
  std::optional<Slot> try_take();
  // Room for one more file, waiting until some is given back.
  Slot take();

  // How many times room was given back so far.
  std::uint64_t returns();

  // For a file that found no descriptor although it had room here (`own`;
  // the rest of the process holds the descriptors): true once some holder
  // has given room back since `returns_seen` (read before the file was
  // opened), false when every holder is stuck the same way, so that no wait
  // would end. Gives `own` back before it answers.
  bool wait_for_room_given_back(Slot own, std::uint64_t returns_seen);

  std::size_t files() const { return m_files; }

 private:
  void give_back();

  const std::size_t m_files;
  std::mutex m_mutex;
  std::condition_variable m_given_back;
  std::size_t m_taken = 0;
  std::size_t m_stuck = 0;  // holders waiting in wait_for_room_given_back
  std::uint64_t m_returns = 0;
};

}  // namespace lk::crypto
