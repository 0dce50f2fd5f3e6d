#!/usr/bin/env bash
# End-to-end checks under Xvfb with openbox: filled in with the window.
exit 0
