// Records handed to a window of this process with a posted message.
//
// The message bus carries messages from WM_USER up between the user's processes as plain
// numbers, so any process of the user can post one of ours with a number of its own. A
// receiver therefore never takes a message parameter for a pointer: the sender hands the
// record in here and posts the number it gets back, and the receiver takes the record out
// by that number. A number this process did not hand out, or one taken already, gives
// nothing. Numbers are random 64-bit values (never 0), so another process cannot guess a
// live one either.
//
// Example:
//   PostMessageW(window, WM_MY_REPLY, 0, PostedRecords<Reply>::Hand(std::move(reply)));
//   ... case WM_MY_REPLY: if (auto reply = PostedRecords<Reply>::Take(lParam)) Use(*reply);
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>

template <class T>
class PostedRecords {
 public:
  // Keeps the record until it is taken; the number to post.
  static std::uintptr_t Hand(std::unique_ptr<T> record) {
    Table& table = Get();
    std::lock_guard<std::mutex> hold(table.lock);
    std::uintptr_t id = 0;
    do {
      id = static_cast<std::uintptr_t>(table.random());
    } while (id == 0 || table.records.count(id) != 0);
    table.records.emplace(id, std::move(record));
    return id;
  }
  // The record handed under `id`, once; null for any other number.
  static std::unique_ptr<T> Take(std::uintptr_t id) {
    if (id == 0) return nullptr;
    Table& table = Get();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.records.find(id);
    if (it == table.records.end()) return nullptr;
    std::unique_ptr<T> record = std::move(it->second);
    table.records.erase(it);
    return record;
  }

 private:
  struct Table {
    std::mutex lock;
    std::mt19937_64 random{std::random_device{}()};
    std::unordered_map<std::uintptr_t, std::unique_ptr<T>> records;
  };
  // Never destroyed: worker threads (thumbnails, transfers) may still hand or take records
  // while the process exits.
  static Table& Get() {
    static Table* const table = new Table;
    return *table;
  }
};

// A copy of a record handed out for the time of one sent message (SendMessage): Number() is
// what to send; what the receiver did not take is taken back when this ends.
//   SendMessageW(window, WM_MY_QUESTION, HandedForSend<Question>(question).Number(), 0);
template <class T>
class HandedForSend {
 public:
  explicit HandedForSend(const T& record) : m_id(PostedRecords<T>::Hand(std::make_unique<T>(record))) {}
  ~HandedForSend() { PostedRecords<T>::Take(m_id); }
  HandedForSend(const HandedForSend&) = delete;
  HandedForSend& operator=(const HandedForSend&) = delete;
  std::uintptr_t Number() const { return m_id; }

 private:
  std::uintptr_t m_id;
};


// A text posted with one message of one kind of window. Each kind and message has a table of
// its own, so a number handed for one message gives nothing when taken for another.
//   PostMessageW(window, WM_MY_TEXT, PostedText<MyWindow, WM_MY_TEXT>::Hand(L"..."), 0);
template <class Kind, unsigned Message>
struct PostedText {
  std::wstring text;
  // The number to post for `text`.
  static std::uintptr_t Hand(std::wstring text) {
    return PostedRecords<PostedText>::Hand(std::make_unique<PostedText>(PostedText{std::move(text)}));
  }
  // The text handed under `id`, once; null for any other number.
  static std::unique_ptr<PostedText> Take(std::uintptr_t id) { return PostedRecords<PostedText>::Take(id); }
};
