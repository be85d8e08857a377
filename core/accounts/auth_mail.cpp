#include "core/accounts/auth_mail.h"

#include <curl/curl.h>

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "core/base/random.h"

namespace lomaru::accounts {
namespace {

std::string env_or(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

std::string one_line(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

bool is_loopback_url(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return false;
  const std::string host = url.substr(start + 3, url.find_first_of(":/", start + 3) - start - 3);
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

std::string rfc2822_date() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &t);
  return text;
}

class CurlSmtpTransport final : public MailTransport {
 public:
  explicit CurlSmtpTransport(SmtpSettings settings) : settings_(std::move(settings)) {}

  Status send(const MailMessage& message) override {
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const std::string payload =
        format_mail(message, settings_.from, rfc2822_date(), "<" + random_hex(16) + "@lomaru.local>");
    struct Reader {
      const std::string* text;
      size_t offset = 0;
    } reader{&payload};
    auto read = +[](char* buffer, size_t size, size_t count, void* user) -> size_t {
      auto* r = static_cast<Reader*>(user);
      const size_t n = std::min(size * count, r->text->size() - r->offset);
      std::copy_n(r->text->data() + r->offset, n, buffer);
      r->offset += n;
      return n;
    };

    CURL* curl = curl_easy_init();
    if (!curl) return Error{"unavailable", "The mail transport could not be started."};
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + one_line(message.to) + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_URL, settings_.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + one_line(settings_.from) + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read);
    curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!is_loopback_url(settings_.url)) curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!settings_.username.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.username.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.password.c_str());
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK)
      return Error{"unavailable", std::string("The reset e-mail could not be sent: ") + curl_easy_strerror(code) + "."};
    return ok_status();
  }

 private:
  SmtpSettings settings_;
};

}  // namespace

std::optional<SmtpSettings> smtp_settings_from(const std::optional<Json>& record) {
  auto field = [&](const char* name) {
    return record && record->is_object() && record->contains(name) && (*record)[name].is_string()
               ? (*record)[name].get<std::string>()
               : std::string();
  };
  SmtpSettings settings;
  settings.url = env_or("LOMARU_SMTP_URL", field("url"));
  settings.from = env_or("LOMARU_SMTP_FROM", field("from"));
  settings.username = env_or("LOMARU_SMTP_USERNAME", field("username"));
  settings.password = env_or("LOMARU_SMTP_PASSWORD", "");
  if (settings.url.empty() || settings.from.empty()) return std::nullopt;
  if (!settings.url.starts_with("smtp://") && !settings.url.starts_with("smtps://")) return std::nullopt;
  return settings;
}

std::unique_ptr<MailTransport> make_smtp_transport(SmtpSettings settings) {
  return std::make_unique<CurlSmtpTransport>(std::move(settings));
}

std::string format_mail(const MailMessage& message, const std::string& from, const std::string& date,
                        const std::string& message_id) {
  std::string out;
  out += "Date: " + one_line(date) + "\r\n";
  out += "To: <" + one_line(message.to) + ">\r\n";
  out += "From: Lomaru <" + one_line(from) + ">\r\n";
  out += "Message-ID: " + one_line(message_id) + "\r\n";
  out += "Subject: " + one_line(message.subject) + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=utf-8\r\n";
  out += "Content-Transfer-Encoding: 8bit\r\n";
  out += "\r\n";
  size_t start = 0;
  while (start <= message.body.size()) {
    size_t end = message.body.find('\n', start);
    std::string line = message.body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line + "\r\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace lomaru::accounts
