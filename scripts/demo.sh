#!/usr/bin/env bash
# The program for the sample service, also when the build is set up for a
# real one: scripts/run.sh --sample-service.
exec "$(dirname "$0")/run.sh" --sample-service "$@"
