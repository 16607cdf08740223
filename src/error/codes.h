// Every error code a command can answer with, named once. The codes are the page's contract: it
// shows and tests against these exact texts, so a value never changes. src/error/README.md says
// when each is raised; a unit test keeps that table and this one in step.
#pragma once

#include <string_view>

namespace error::code {

// URL policy: a theme link or redirect target that may not be fetched.
inline constexpr std::string_view INVALID_URL = "INVALID_URL";
inline constexpr std::string_view HTTPS_REQUIRED = "HTTPS_REQUIRED";
inline constexpr std::string_view URL_CREDENTIALS_FORBIDDEN = "URL_CREDENTIALS_FORBIDDEN";
inline constexpr std::string_view MISSING_URL_HOST = "MISSING_URL_HOST";
inline constexpr std::string_view LOCAL_URL_FORBIDDEN = "LOCAL_URL_FORBIDDEN";
inline constexpr std::string_view PRIVATE_ADDRESS_FORBIDDEN = "PRIVATE_ADDRESS_FORBIDDEN";
inline constexpr std::string_view NON_STANDARD_HTTPS_PORT = "NON_STANDARD_HTTPS_PORT";

// Image policy: artwork bytes judged on their own and against their manifest.
inline constexpr std::string_view INVALID_IMAGE_DATA = "INVALID_IMAGE_DATA";
inline constexpr std::string_view UNSUPPORTED_IMAGE_TYPE = "UNSUPPORTED_IMAGE_TYPE";
inline constexpr std::string_view IMAGE_SIZE_OUT_OF_RANGE = "IMAGE_SIZE_OUT_OF_RANGE";
inline constexpr std::string_view IMAGE_BYTE_LENGTH_MISMATCH = "IMAGE_BYTE_LENGTH_MISMATCH";
inline constexpr std::string_view IMAGE_MIME_MISMATCH = "IMAGE_MIME_MISMATCH";
inline constexpr std::string_view IMAGE_DIMENSIONS_MISMATCH = "IMAGE_DIMENSIONS_MISMATCH";
inline constexpr std::string_view IMAGE_HASH_MISMATCH = "IMAGE_HASH_MISMATCH";

// Download: resolving, fetching and following a theme link.
inline constexpr std::string_view DNS_LOOKUP_FAILED = "DNS_LOOKUP_FAILED";
inline constexpr std::string_view HTTP_CLIENT_FAILED = "HTTP_CLIENT_FAILED";
inline constexpr std::string_view DOWNLOAD_FAILED = "DOWNLOAD_FAILED";
inline constexpr std::string_view DOWNLOAD_TOO_LARGE = "DOWNLOAD_TOO_LARGE";
inline constexpr std::string_view DOWNLOAD_HTTP_ERROR = "DOWNLOAD_HTTP_ERROR";
inline constexpr std::string_view EMPTY_DOWNLOAD = "EMPTY_DOWNLOAD";
inline constexpr std::string_view TOO_MANY_REDIRECTS = "TOO_MANY_REDIRECTS";
inline constexpr std::string_view INVALID_REDIRECT = "INVALID_REDIRECT";

// Manifest and local theme documents: reading and validating the records themselves.
inline constexpr std::string_view INVALID_MANIFEST_JSON = "INVALID_MANIFEST_JSON";
inline constexpr std::string_view INVALID_MANIFEST_ENCODING = "INVALID_MANIFEST_ENCODING";
inline constexpr std::string_view UNSUPPORTED_SCHEMA_VERSION = "UNSUPPORTED_SCHEMA_VERSION";
inline constexpr std::string_view INVALID_THEME_ID = "INVALID_THEME_ID";
inline constexpr std::string_view INVALID_TEXT_FIELD = "INVALID_TEXT_FIELD";
inline constexpr std::string_view REDISTRIBUTION_NOT_ALLOWED = "REDISTRIBUTION_NOT_ALLOWED";
inline constexpr std::string_view IMAGE_DIMENSIONS_OUT_OF_RANGE = "IMAGE_DIMENSIONS_OUT_OF_RANGE";
inline constexpr std::string_view INVALID_SHA256 = "INVALID_SHA256";
inline constexpr std::string_view INVALID_ART_FOCUS = "INVALID_ART_FOCUS";
inline constexpr std::string_view INVALID_PORTRAIT_FOCUS = "INVALID_PORTRAIT_FOCUS";
inline constexpr std::string_view MISSING_PLATFORM = "MISSING_PLATFORM";
inline constexpr std::string_view INVALID_DESKTOP_VERSION = "INVALID_DESKTOP_VERSION";
inline constexpr std::string_view INVALID_ENGINE_REVISION = "INVALID_ENGINE_REVISION";
inline constexpr std::string_view INVALID_LOCAL_THEME_TEXT = "INVALID_LOCAL_THEME_TEXT";
inline constexpr std::string_view INVALID_THEME_COLOR = "INVALID_THEME_COLOR";
inline constexpr std::string_view LOCAL_THEME_ID_REQUIRED = "LOCAL_THEME_ID_REQUIRED";
inline constexpr std::string_view THEME_ID_MISMATCH = "THEME_ID_MISMATCH";

// Theme store: the theme library on disk, its reads and its staged, committed writes.
inline constexpr std::string_view READ_THEME_PATH_FAILED = "READ_THEME_PATH_FAILED";
inline constexpr std::string_view READ_THEME_DIRECTORY_FAILED = "READ_THEME_DIRECTORY_FAILED";
inline constexpr std::string_view READ_THEME_FAILED = "READ_THEME_FAILED";
inline constexpr std::string_view READ_THEME_ARTWORK_FAILED = "READ_THEME_ARTWORK_FAILED";
inline constexpr std::string_view INVALID_THEME_ARTWORK_SIZE = "INVALID_THEME_ARTWORK_SIZE";
inline constexpr std::string_view THEME_SYMLINK_FORBIDDEN = "THEME_SYMLINK_FORBIDDEN";
inline constexpr std::string_view READ_LOCAL_THEME_FAILED = "READ_LOCAL_THEME_FAILED";
inline constexpr std::string_view LOCAL_THEME_ID_MISMATCH = "LOCAL_THEME_ID_MISMATCH";
inline constexpr std::string_view LOCAL_THEME_EDIT_FORBIDDEN = "LOCAL_THEME_EDIT_FORBIDDEN";
inline constexpr std::string_view CREATE_THEME_DIRECTORY_FAILED = "CREATE_THEME_DIRECTORY_FAILED";
inline constexpr std::string_view CREATE_THEME_STAGING_FAILED = "CREATE_THEME_STAGING_FAILED";
inline constexpr std::string_view WRITE_THEME_ARTWORK_FAILED = "WRITE_THEME_ARTWORK_FAILED";
inline constexpr std::string_view WRITE_THEME_MANIFEST_FAILED = "WRITE_THEME_MANIFEST_FAILED";
inline constexpr std::string_view WRITE_LOCAL_THEME_FAILED = "WRITE_LOCAL_THEME_FAILED";
inline constexpr std::string_view BACKUP_THEME_FAILED = "BACKUP_THEME_FAILED";
inline constexpr std::string_view COMMIT_THEME_FAILED = "COMMIT_THEME_FAILED";
inline constexpr std::string_view REMOVE_THEME_BACKUP_FAILED = "REMOVE_THEME_BACKUP_FAILED";

// Bundled themes: the presets shipped with the engine.
inline constexpr std::string_view READ_BUNDLED_THEME_PATH_FAILED = "READ_BUNDLED_THEME_PATH_FAILED";
inline constexpr std::string_view BUNDLED_THEME_SYMLINK_FORBIDDEN =
    "BUNDLED_THEME_SYMLINK_FORBIDDEN";
inline constexpr std::string_view READ_BUNDLED_THEME_FAILED = "READ_BUNDLED_THEME_FAILED";
inline constexpr std::string_view BUNDLED_THEME_ID_MISMATCH = "BUNDLED_THEME_ID_MISMATCH";
inline constexpr std::string_view INVALID_BUNDLED_THEME_NAME = "INVALID_BUNDLED_THEME_NAME";
inline constexpr std::string_view INVALID_BUNDLED_THEME_IMAGE = "INVALID_BUNDLED_THEME_IMAGE";
inline constexpr std::string_view READ_BUNDLED_THEME_IMAGE_FAILED =
    "READ_BUNDLED_THEME_IMAGE_FAILED";
inline constexpr std::string_view BUNDLED_THEME_IMAGE_MISSING = "BUNDLED_THEME_IMAGE_MISSING";

// Paths: the directories the path service hands out.
inline constexpr std::string_view RESOURCE_PATH_FAILED = "RESOURCE_PATH_FAILED";
inline constexpr std::string_view APP_DATA_PATH_FAILED = "APP_DATA_PATH_FAILED";
inline constexpr std::string_view HOME_PATH_FAILED = "HOME_PATH_FAILED";

// Engine: running the appearance engine's scripts and keeping its active theme.
inline constexpr std::string_view ENGINE_LAUNCH_FAILED = "ENGINE_LAUNCH_FAILED";
inline constexpr std::string_view ENGINE_WAIT_FAILED = "ENGINE_WAIT_FAILED";
inline constexpr std::string_view ENGINE_TIMEOUT = "ENGINE_TIMEOUT";
inline constexpr std::string_view ENGINE_OUTPUT_FAILED = "ENGINE_OUTPUT_FAILED";
inline constexpr std::string_view ENGINE_OPERATION_FAILED = "ENGINE_OPERATION_FAILED";
inline constexpr std::string_view ENGINE_NOT_INSTALLED = "ENGINE_NOT_INSTALLED";
inline constexpr std::string_view READ_ACTIVE_THEME_FAILED = "READ_ACTIVE_THEME_FAILED";
inline constexpr std::string_view ACTIVE_THEME_UNAVAILABLE = "ACTIVE_THEME_UNAVAILABLE";
inline constexpr std::string_view INVALID_ACTIVE_THEME = "INVALID_ACTIVE_THEME";
inline constexpr std::string_view WRITE_ACTIVE_THEME_FAILED = "WRITE_ACTIVE_THEME_FAILED";

// Commands: a command's blocking task that ended without an answer of its own.
inline constexpr std::string_view THEME_LIST_TASK_FAILED = "THEME_LIST_TASK_FAILED";
inline constexpr std::string_view THEME_ARTWORK_TASK_FAILED = "THEME_ARTWORK_TASK_FAILED";
inline constexpr std::string_view THEME_EDIT_TASK_FAILED = "THEME_EDIT_TASK_FAILED";
inline constexpr std::string_view SAVE_THEME_TASK_FAILED = "SAVE_THEME_TASK_FAILED";
inline constexpr std::string_view INSTALL_TASK_FAILED = "INSTALL_TASK_FAILED";
inline constexpr std::string_view ENGINE_TASK_FAILED = "ENGINE_TASK_FAILED";

}  // namespace error::code
