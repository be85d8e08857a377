#pragma once
// Mail for password resets: a transport seam, and the SMTP transport (libcurl)
// configured by the local setting "lomaru-smtp-transport" and the environment.
#include <memory>
#include <optional>
#include <string>

#include "core/base/json.h"
#include "core/base/result.h"

namespace lomaru::accounts {

struct MailMessage {
  std::string to;
  std::string subject;
  std::string body;  // plain text
};

// Sends one message per call; a transport is made for each reset and used by one thread.
class MailTransport {
 public:
  virtual ~MailTransport() = default;
  virtual Status send(const MailMessage& message) = 0;
};

struct SmtpSettings {
  std::string url;   // smtp://host:port or smtps://host:port
  std::string from;  // the sender's address
  std::string username;
  std::string password;  // never stored in the settings store; from LOMARU_SMTP_PASSWORD
};

// The settings of the local record {url, from, username} overridden by
// LOMARU_SMTP_URL, LOMARU_SMTP_FROM and LOMARU_SMTP_USERNAME; the password only
// from LOMARU_SMTP_PASSWORD. Nothing when no url or sender is configured or
// the url is not smtp:// or smtps://.
std::optional<SmtpSettings> smtp_settings_from(const std::optional<Json>& record);

// Sends over SMTP with libcurl (STARTTLS required for smtp:// to another host
// than the loopback address; smtps:// is TLS from the start).
std::unique_ptr<MailTransport> make_smtp_transport(SmtpSettings settings);

// The message as sent: headers and body with CRLF line ends, header values
// without line breaks.
std::string format_mail(const MailMessage& message, const std::string& from, const std::string& date,
                         const std::string& message_id);

}  // namespace lomaru::accounts
