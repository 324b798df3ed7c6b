#pragma once

// The median time of one search keystroke over 1,000 listed patients, in milliseconds (a
// QApplication must exist).
double patientFilterKeystrokeMs();
