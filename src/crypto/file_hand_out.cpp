/*
 * Passes jobs from the finding side to the hashing threads through a deque under one mutex. next()
 * joins this queue with the budget: a thread without open files takes a job first and room second,
 * one with open files the other way round. The mutex is released before the budget is waited on or
 * a file is opened, so neither holds up add().
 */
#include "crypto/file_hand_out.h"

#include <algorithm>
#include <utility>

namespace lk::crypto {

FileHandOut::FileHandOut(std::size_t threads, OpenFileBudget& budget)
    : m_threads(std::max<std::size_t>(threads, 1)), m_budget(budget) {}

void FileHandOut::add(FileDigestJob job) {
  {
    std::lock_guard lock(m_mutex);
    m_waiting.push_back(std::move(job));
  }
  m_more.notify_one();
}

void FileHandOut::finish() {
  {
    std::lock_guard lock(m_mutex);
    m_finished = true;
  }
  m_more.notify_all();
}

std::optional<FileDigestJob> FileHandOut::wait_for_file() {
  std::unique_lock lock(m_mutex);
  m_more.wait(lock, [&] { return !m_waiting.empty() || m_finished; });
  if (m_waiting.empty()) return std::nullopt;
  FileDigestJob job = std::move(m_waiting.front());
  m_waiting.pop_front();
  return job;
}

std::optional<FileDigestJob> FileHandOut::file_within_share(std::size_t open) {
  std::lock_guard lock(m_mutex);
  // Rounded up: 5 files waiting for 4 threads make a share of 2, so a thread with 1 open gets
  // another and one with 2 gets none.
  const std::size_t share = (m_waiting.size() + m_threads - 1) / m_threads;
  if (m_waiting.empty() || open >= share) return std::nullopt;
  FileDigestJob job = std::move(m_waiting.front());
  m_waiting.pop_front();
  return job;
}

void FileHandOut::put_back(FileDigestJob job) {
  {
    std::lock_guard lock(m_mutex);
    m_waiting.push_front(std::move(job));
  }
  m_more.notify_one();
}

std::optional<FileHandOut::OpenedFile> FileHandOut::next(std::size_t open) {
  for (;;) {
    std::optional<FileDigestJob> job;
    std::optional<OpenFileBudget::Slot> slot;
    if (open == 0) {
      job = wait_for_file();
      if (!job) return std::nullopt;
      slot.emplace(m_budget.take());
    } else {
      slot = m_budget.try_take();
      if (slot) job = file_within_share(open);
      if (!job) return std::nullopt;
    }
    // Read before the open, so that room given back between a failed open and the wait below is
    // noticed.
    const std::uint64_t returns_seen = m_budget.returns();
    Result<FileReader> file = FileReader::open(job->path);
    if (file) return OpenedFile{std::move(*slot), std::move(*file), job->sha256};
    if (!FileReader::is_out_of_handles(file.error())) continue;
    if (open > 0) {
      slot.reset();
      put_back(std::move(*job));
      return std::nullopt;
    }
    // On false the job is dropped, and the loop goes on to the next file.
    if (m_budget.wait_for_room_given_back(std::move(*slot), returns_seen)) put_back(std::move(*job));
  }
}

}  // namespace lk::crypto
