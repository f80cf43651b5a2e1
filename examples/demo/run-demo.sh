#!/bin/sh
# The demo: builds a fresh dataset in BUILD/demo from examples/demo and shows it.
set -e
BUILD=${1:-build}
echo "Quillon batch utilities built in $BUILD/bin:"
ls "$BUILD/bin"
